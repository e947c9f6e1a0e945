// Arbitrary bytes as what a client sends, in arbitrary chunks, to the HTTP request reader.
// The first byte picks the chunk sizes, the second the caps (small, so that inputs of a few
// kilobytes reach every one of them). Whatever comes: the reader never holds more than the
// caps, always wants a byte while it needs more, and reads the same requests with the same
// outcome however the bytes are cut; a complete request keeps within the caps and holds no
// byte a header or target cannot hold; a refusal has its status and a one-line reason; the
// event text and Host check built from the same bytes keep their shape.
#include "web/HostAllowList.h"
#include "web/HttpRequestReader.h"
#include "web/HttpResponseText.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace qor::web;

namespace {

struct Outcome {
    HttpRequestReader::Status status;
    qsizetype taken;
    int error;
    QByteArray path;
    QByteArray body;
    bool operator==(const Outcome&) const = default;
};

void checkRequest(const HttpRequestReader& reader)
{
    const HttpLimits& caps = reader.limits();
    const HttpRequest& r = reader.request();
    if (r.method.isEmpty() || !r.path.startsWith('/')) std::abort();
    if (r.method.size() + 1 + r.path.size() + (r.query.isEmpty() ? 0 : 1 + r.query.size()) + 9 > caps.maxRequestLine) std::abort();
    for (const QByteArray* part : {&r.path, &r.query})
        for (const char c : *part)
            if (uchar(c) <= 0x20 || uchar(c) >= 0x7f || c == '#') std::abort();
    if (int(r.headers.size()) > caps.maxHeaderLines) std::abort();
    qsizetype headerBytes = 0;
    for (const auto& [name, value] : r.headers) {
        if (name.isEmpty() || name != name.toLower()) std::abort();
        for (const char c : name + value)
            if (c == '\r' || c == '\n' || c == '\0') std::abort();
        headerBytes += name.size() + value.size() + 3;
    }
    if (headerBytes > caps.maxHeaderBytes) std::abort();
    if (r.body.size() > caps.maxBody) std::abort();
    if (r.hasHeader("content-length") ? r.header("content-length").toLongLong() != r.body.size() : !r.body.isEmpty()) std::abort();
    if (r.hasHeader("transfer-encoding")) std::abort();
}

void checkError(const HttpRequestReader& reader)
{
    switch (reader.errorStatus()) {
    case 400: case 411: case 413: case 414: case 417: case 431: break;
    default: std::abort();
    }
    if (reader.errorReason().isEmpty() || reader.errorReason().contains('\n')) std::abort();
}

// Feeds all of `input` in chunks of the sizes `cut` gives, request after request.
std::vector<Outcome> readAll(const QByteArray& input, const HttpLimits& caps, uint32_t seed)
{
    std::vector<Outcome> out;
    HttpRequestReader reader(caps);
    const qsizetype most = caps.maxRequestLine + caps.maxHeaderBytes + caps.maxBody;
    qsizetype at = 0, taken = 0;
    while (at < input.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype chunk = seed == 0 ? input.size() : 1 + qsizetype((seed >> 16) % 97);
        const QByteArrayView offered = QByteArrayView(input).sliced(at, std::min(chunk, input.size() - at));
        if (reader.wanted() <= 0) std::abort();
        const qsizetype n = reader.feed(offered);
        if (n < 0 || n > offered.size()) std::abort();
        if (reader.buffered() > most) std::abort();
        at += n;
        taken += n;
        if (reader.status() == HttpRequestReader::Status::NeedMore) {
            if (n != offered.size()) std::abort();  // a reader that needs more takes all it is given
            continue;
        }
        if (reader.feed("GET / HTTP/1.1\r\n") != 0) std::abort();  // nothing more once decided
        Outcome o{reader.status(), taken, reader.errorStatus(), {}, {}};
        if (reader.status() == HttpRequestReader::Status::Error) {
            checkError(reader);
            out.push_back(o);
            return out;
        }
        checkRequest(reader);
        o.path = reader.request().path;
        o.body = reader.request().body;
        out.push_back(o);
        reader.take();
        taken = 0;
    }
    out.push_back({reader.status(), taken, 0, {}, {}});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint32_t seed = data[0] | (uint32_t(data[1]) << 8);
    HttpLimits caps;
    if (data[1] & 0x80) {  // small caps
        caps.maxRequestLine = 16 + (data[1] & 0x3f) * 4;
        caps.maxHeaderBytes = 32 + (data[1] & 0x3f) * 8;
        caps.maxHeaderLines = 1 + (data[1] & 0x0f);
        caps.maxBody = (data[1] & 0x3f) * 4;
    }
    const QByteArray input(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    // However the bytes are cut, the same requests and the same outcome.
    if (readAll(input, caps, seed) != readAll(input, caps, 0)) std::abort();

    const QByteArray event = eventBytes("unit", input);
    if (!event.startsWith("event: unit\ndata: ") || !event.endsWith("\n\n")) std::abort();
    for (const QByteArray& line : event.chopped(2).split('\n'))
        if ((!line.startsWith("event: ") && !line.startsWith("data: ")) || line.contains('\r')) std::abort();
    HostAllowList hosts;
    hosts.addListening(QHostAddress::LocalHost, 8080);
    if (hosts.allows(input.left(300), false) && !input.left(300).toLower().contains("8080")) std::abort();
    return 0;
}
