/*
 * Decides once how a frame sent without the session token is handled, and carries that out. breach
 * reads the choice lazily from the environment unless setBreach has set it first. report then
 * either aborts or logs.
 */
#include "link/TokenRule.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tokenrule {

namespace {

std::optional<Breach>& chosen()
{
    // Stays empty until the first breach() or setBreach(). After that, changes to the environment
    // are not seen.
    static std::optional<Breach> b;
    return b;
}

Breach fromEnvironment()
{
    const char* v = std::getenv("QOR_TOKEN_RULE");
    if (v && std::strcmp(v, "abort") == 0)
        return Breach::Abort;
    if (v && std::strcmp(v, "refuse") == 0)
        return Breach::Refuse;
#ifdef NDEBUG
    return Breach::Refuse;
#else
    return Breach::Abort;
#endif
}

}  // namespace

Breach breach()
{
    if (!chosen())
        chosen() = fromEnvironment();
    return *chosen();
}

void setBreach(Breach b)
{
    chosen() = b;
}

void report(const CallSite& where, uint8_t code)
{
    if (breach() == Breach::Abort) {
        std::fprintf(stderr, "frame 0x%02X sent without the session token at %s:%u (%s)\n", code,
                     where.file, where.line, where.function);
        // Flushed before abort so the call site reaches the log.
        std::fflush(stderr);
        std::abort();
    }
    // Refuse only logs and returns, so the caller can drop the frame.
    qWarning("frame 0x%02X sent without the session token at %s:%u (%s): refused, not sent", code,
             where.file, where.line, where.function);
}

}  // namespace tokenrule
