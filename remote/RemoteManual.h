#pragma once
// Qorremote's manual: its --help and its manual page.
#include "support/ProgramManual.h"

namespace qor {

const ProgramManual& remoteManual();

} // namespace qor
