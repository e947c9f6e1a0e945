// Arbitrary bytes as one control protocol line: the parser never crashes, a recall always
// names an existing preset, a refusal always says why, and every answer is one line.
#include "control/ControlProtocol.h"

#include <cstdint>
#include <cstdlib>

using namespace qor::control;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView line(reinterpret_cast<const char*>(data), qsizetype(size));
    const Request r = parseRequest(line);
    switch (r.kind) {
    case Request::Recall:
        if (r.preset < 0 || r.preset > 102) std::abort();
        if (recallLine(r.preset).count('\n') != 1) std::abort();
        break;
    case Request::Auth:
        if (r.token.isEmpty()) std::abort();
        break;
    case Request::Invalid:
        if (r.error.isEmpty()) std::abort();
        break;
    case Request::Status: break;
    }
    if (size > size_t(MaxLineBytes) + 1 && r.kind != Request::Invalid) std::abort();
    // Answers built from anything stay one line.
    const QString text = QString::fromUtf8(line.data(), line.size());
    for (const QByteArray& a : {okAnswer(text), errAnswer(text), errAnswer(r.error)})
        if (a.count('\n') != 1 || !a.endsWith('\n')) std::abort();
    (void)sameToken(line.toByteArray(), QByteArrayLiteral("token"));
    return 0;
}
