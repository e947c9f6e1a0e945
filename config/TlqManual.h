#pragma once
// Tlq's manual: its --help and its manual page.
#include "support/ProgramManual.h"

namespace qor::config {

const ProgramManual& tlqManual();

} // namespace qor::config
