#pragma once
// qorsim's manual: its --help and its manual page.
#include "support/ProgramManual.h"

namespace qorsim {

const qor::ProgramManual& manual();

} // namespace qorsim
