#include "presets/TransferUi.h"

#include <QCoreApplication>

namespace qor {

void TransferUi::ProcessEvents() { QCoreApplication::processEvents(); }

} // namespace qor
