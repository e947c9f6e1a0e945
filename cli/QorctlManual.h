#pragma once
// qorctl's manual: the global options here, every command's texts from the command table.
#include "support/ProgramManual.h"

namespace qorctl {

const qor::ProgramManual& manual();

} // namespace qorctl
