// printf-style display texts of the editors' value displays.
#pragma once

#include <string>

namespace qor::editors {

// The text of a C format applied to the arguments.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace qor::editors
