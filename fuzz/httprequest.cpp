// Arbitrary bytes as what a client sends, in arbitrary chunks, to the HTTP request reader.
// The first byte picks the chunk sizes, the second the caps (bit 7: small, so that inputs of
// a few kilobytes reach every one of them) and whether the bytes also go to a live server
// (bit 6, normal caps only): its handler sees exactly the requests the reader yields, in
// order, up to the first the server refuses or the client closes; every answer is whole;
// the connection's slot comes free. Whatever comes: the reader never holds more than the
// caps, always wants a byte while it needs more, and reads the same requests with the same
// outcome however the bytes are cut; a complete request keeps within the caps and holds no
// byte a header or target cannot hold; a refusal has its status and a one-line reason; the
// event text and Host check built from the same bytes keep their shape.
#include "fuzz/LiveWait.h"
#include "web/HostAllowList.h"
#include "web/HttpRequestReader.h"
#include "web/HttpResponseText.h"
#include "web/HttpServer.h"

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

// Feeds all of `input` in chunks of sizes drawn from `seed` (0: all at once), request after request.
std::vector<Outcome> readAll(const QByteArray& input, const HttpLimits& caps, uint32_t seed)
{
    std::vector<Outcome> out;
    HttpRequestReader reader(caps);
    const qsizetype most = caps.maxRequestLine + caps.maxHeaderBytes + caps.maxBody;
    qsizetype at = 0, taken = 0;
    const bool whole = seed == 0;  // all that is left at once
    while (at < input.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype chunk = whole ? input.size() : 1 + qsizetype((seed >> 16) % 97);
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

struct Live {
    std::vector<QByteArray> seen;
    std::vector<bool> head;  // a HEAD request: its answer has no body
    HttpServer server{[this](const HttpRequest& request, std::shared_ptr<HttpExchange> exchange) {
        seen.push_back(request.path);
        head.push_back(request.method == "HEAD");
        HttpResponse r;
        r.body = request.path;
        exchange->respond(r);
    }};
    HostAllowList hosts;
    Live()
    {
        server.headTimeoutMs = server.bodyTimeoutMs = server.idleMs = server.handlerTimeoutMs = 200;
        server.allowedHosts = {QStringLiteral("h")};
        if (!server.listen(QHostAddress::LocalHost, 0)) std::abort();
        hosts.add(QStringLiteral("h"));
        hosts.addListening(QHostAddress::LocalHost, server.port());
    }
};

// The paths of the requests a server should hand over from these bytes, in order.
std::vector<QByteArray> served(const QByteArray& input, const HostAllowList& hosts)
{
    std::vector<QByteArray> out;
    HttpRequestReader reader;
    qsizetype at = 0;
    while (at < input.size()) {
        at += reader.feed(QByteArrayView(input).sliced(at));
        if (reader.status() != HttpRequestReader::Status::Complete) break;
        const HttpRequest& r = reader.request();
        if (r.hasHeader("host") ? !hosts.allows(r.header("host"), false) : reader.minorVersion() == 1) break;
        out.push_back(r.path);
        if (!reader.keepAlive()) break;
        reader.take();
    }
    return out;
}

void checkLive(const QByteArray& input)
{
    static int argc = 1;
    static char name[] = "fuzz_httprequest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    static Live live;
    live.seen.clear();
    live.head.clear();

    QTcpSocket client;
    QByteArray answers;
    connectForAnswers(client, answers, live.server.port());
    client.write(input);
    // Answers come until the server closes or nothing more happens for a while.
    waitForQuiet(client, answers, 30);
    client.abort();
    if (!runUntil([&] { return live.server.connections() == 0; }, 3000)) std::abort();  // a slot kept

    const std::vector<QByteArray> expected = served(input, live.hosts);
    if (live.seen.size() > expected.size()) std::abort();
    for (size_t i = 0; i < live.seen.size(); ++i)
        if (live.seen[i] != expected[i]) std::abort();
    // Whole answers, one after the other.
    qsizetype at = 0;
    size_t answer = 0;
    while (at < answers.size()) {
        if (!answers.sliced(at).startsWith("HTTP/1.1 ")) std::abort();
        const qsizetype end = answers.indexOf("\r\n\r\n", at);
        if (end < 0) break;  // cut off by the client's close
        const QByteArray head = answers.mid(at, end - at);
        const qsizetype lengthAt = head.indexOf("\r\nContent-Length: ");
        const qsizetype length = lengthAt < 0 ? 0 : head.mid(lengthAt + 18, head.indexOf("\r\n", lengthAt + 2) - lengthAt - 18).toLongLong();
        const bool interim = head.startsWith("HTTP/1.1 100 ");
        const bool bodiless = interim || (answer < live.head.size() && live.head[answer]);
        if (!interim) ++answer;
        at = end + 4 + (bodiless ? 0 : length);
    }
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

    if ((data[1] & 0xc0) == 0x40) checkLive(input);
    return 0;
}
