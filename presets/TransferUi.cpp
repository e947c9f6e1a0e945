#include "presets/TransferUi.h"

#include <QCoreApplication>

namespace qor {

void TransferUi::processEvents() { QCoreApplication::processEvents(); }

void TransferUi::progressShow(const QString& /*text*/, int maximum)
{
    // The bar shows the first step's fill; until then it stays as it is.
    waitbarTotal_ = maximum;
}

void TransferUi::progressPosition(int position) { ShowWaitbar(position, waitbarTotal_); }

void TransferUi::progressHide() { ShowWaitbar(0, 100); }

void TransferUi::stop(const QString& text, const QString& caption)
{
    lastStop_ = text;
    MessageBox(text, caption, Icon::Error, Buttons::Ok);
}

} // namespace qor
