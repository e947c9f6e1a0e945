#pragma once
// The rule behind the session token: a frame goes on the line only while its sender holds
// the token (SessionToken). A frame sent without it is a programming error: a program built
// for debugging, and every test, stops at once and names the call site; a release program
// refuses the frame, never writes it, and logs the call site.
#include <cstdint>

// Where a frame was sent from: the caller of the function that takes it as a default
// argument (GCC and clang fill the builtins in at the call).
struct CallSite {
    constexpr CallSite(const char* f = __builtin_FILE(), unsigned l = __builtin_LINE(),
                       const char* fn = __builtin_FUNCTION())
        : file(f), line(l), function(fn)
    {
    }
    const char* file;
    unsigned line;
    const char* function;
};

namespace tokenrule {

enum class Breach { Abort, Refuse };

// Abort in debug builds or with QOR_TOKEN_RULE=abort in the environment (the tests set it),
// otherwise Refuse.
Breach breach();
void setBreach(Breach b);

// Called by TComm for a frame sent without the token: aborts, or logs and returns.
void report(const CallSite& where, uint8_t code);

}  // namespace tokenrule
