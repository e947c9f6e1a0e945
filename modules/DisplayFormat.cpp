/*
 * Formats the arguments into a 64-byte buffer. Longer results are cut to 63 characters, and an
 * encoding error gives an empty string.
 */
#include "modules/DisplayFormat.h"

#include <cstdarg>
#include <cstdio>

namespace qor::editors {

std::string format(const char* fmt, ...)
{
    char buf[64];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return {};
    return std::string(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

} // namespace qor::editors
