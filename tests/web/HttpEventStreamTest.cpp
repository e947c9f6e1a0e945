// Server-sent event streams: events reach the page as they are pushed, a quiet stream
// outlives the idle time-out, and a reader that stopped reading is cut at the backlog cap
// with the application told, so it never costs more memory than that.
#include "HttpTestClient.h"

#include <gtest/gtest.h>

using namespace qor::web;
using namespace web_test;

namespace {

struct StreamRig : Rig {
    std::shared_ptr<HttpExchange> stream;
    int closed = 0;
    StreamRig()
    {
        server.idleMs = 200;
        answer = [this](const HttpRequest& request, std::shared_ptr<HttpExchange> exchange) {
            if (request.path != "/api/events") return exchange->respond({200, "text/plain", request.path, {}});
            ASSERT_TRUE(exchange->openEvents());
            exchange->onClosed([this] { ++closed; });
            stream = exchange;
        };
        start();
    }
};

} // namespace

TEST(HttpEventStream, DeliversEventsAndOutlivesTheIdleTimeOut)
{
    StreamRig rig;
    TestClient c(rig.port());
    ASSERT_TRUE(c.open());
    c.send(rig.get("/api/events"));
    ASSERT_TRUE(waitUntil([&] { return rig.stream && c.received().contains("\r\n\r\n"); }));
    const QByteArray head = c.received().left(c.received().indexOf("\r\n\r\n"));
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(head.contains("Content-Type: text/event-stream"));
    EXPECT_TRUE(head.contains("Content-Security-Policy: default-src 'self'; frame-ancestors 'none'"));
    EXPECT_FALSE(head.toLower().contains("access-control"));
    EXPECT_FALSE(rig.stream->openEvents());  // once

    EXPECT_TRUE(rig.stream->pushEvent("unit", R"({"unit":"studio1","connected":true})"));
    EXPECT_TRUE(waitUntil([&] { return c.received().endsWith("event: unit\ndata: {\"unit\":\"studio1\",\"connected\":true}\n\n"); }));
    // Quiet for longer than a connection may idle: still open.
    waitUntil([] { return false; }, 600);
    ASSERT_TRUE(rig.stream->alive());
    EXPECT_TRUE(rig.stream->pushEvent("ping", "{}"));
    EXPECT_TRUE(waitUntil([&] { return c.received().endsWith("event: ping\ndata: {}\n\n"); }));
    // A line break cannot start a field of its own.
    EXPECT_TRUE(rig.stream->pushEvent("unit", "a\nevent: admin"));
    EXPECT_TRUE(waitUntil([&] { return c.received().endsWith("event: unit\ndata: a\ndata: event: admin\n\n"); }));
    EXPECT_FALSE(rig.stream->pushEvent("bad name", "{}"));

    // The page goes: the application hears it once and further events go nowhere.
    c.socket().abort();
    EXPECT_TRUE(waitUntil([&] { return rig.closed == 1; }));
    EXPECT_FALSE(rig.stream->alive());
    EXPECT_FALSE(rig.stream->pushEvent("ping", "{}"));
    EXPECT_EQ(rig.closed, 1);

    // The application ends a stream: the client sees the end.
    TestClient d(rig.port());
    ASSERT_TRUE(d.open());
    d.send(rig.get("/api/events"));
    ASSERT_TRUE(waitUntil([&] { return rig.stream->alive(); }));
    rig.stream->close();
    EXPECT_TRUE(d.closedByServer());
    EXPECT_EQ(rig.closed, 2);
    EXPECT_TRUE(rig.stillServes());
}

TEST(HttpEventStream, CutsAReaderThatStoppedReadingAtTheBacklogCap)
{
    StreamRig rig;
    rig.server.maxEventBacklog = 64 * 1024;
    TestClient c(rig.port());
    c.socket().setReadBufferSize(1);  // takes almost nothing from the system
    c.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    ASSERT_TRUE(c.open());
    c.send(rig.get("/api/events"));
    ASSERT_TRUE(waitUntil([&] { return rig.stream != nullptr; }));
    const QByteArray data(4000, 'x');
    int pushed = 0;
    qint64 most = 0;
    // The system's buffers take a few megabytes first; then the server's own queue fills.
    while (pushed < 20000 && rig.stream->pushEvent("presets", data)) {
        ++pushed;
        most = std::max(most, rig.server.queuedBytes());
        waitUntil([] { return false; }, 0);
    }
    EXPECT_LT(pushed, 20000) << "the stream was never cut";
    EXPECT_LE(most, rig.server.maxEventBacklog);
    EXPECT_TRUE(waitUntil([&] { return rig.closed == 1; }));
    EXPECT_FALSE(rig.stream->alive());
    EXPECT_TRUE(waitUntil([&] { return rig.server.queuedBytes() == 0 && rig.server.connections() == 0; }));
    EXPECT_TRUE(rig.stillServes());
}
