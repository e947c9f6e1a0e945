// The HTTP server against clients on 127.0.0.1: what reaches the handler, what is refused
// before it with which status, time-outs, keep-alive and pipelining, and the connection caps.
// After every refusal the handler has seen nothing and the server serves the next client.
#include "HttpTestClient.h"

#include <gtest/gtest.h>

using namespace qor::web;
using namespace web_test;

namespace {

// Short time-outs so a slow client is cut in a fraction of a second.
void quick(HttpServer& s)
{
    s.headTimeoutMs = 300;
    s.bodyTimeoutMs = 300;
    s.idleMs = 300;
    s.handlerTimeoutMs = 300;
}

QByteArray hostLine(quint16 port)
{
    return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
}

} // namespace

TEST(HttpServer, RefusesBeforeTheHandlerAndServesTheNextClient)
{
    struct Row {
        const char* name;
        std::function<QByteArray(quint16 port)> bytes;
        int status;
        int dribbleMs = 0;  // one byte at a time, this far apart
        bool request = true;  // a request was begun: its refusal is reported
    };
    const auto withHost = [](const char* start, const QByteArray& rest) {
        return [start, rest](quint16 port) { return QByteArray(start) + hostLine(port) + rest; };
    };
    const std::vector<Row> rows = {
        {"request line over 2048 bytes", [](quint16) { return "GET /" + QByteArray(5000, 'a') + " HTTP/1.1\r\n\r\n"; }, 414},
        {"headers over 8192 bytes", withHost("GET / HTTP/1.1\r\n", "X-Big: " + QByteArray(9000, 'b') + "\r\n\r\n"), 431},
        {"body over 16384 bytes", withHost("POST / HTTP/1.1\r\n", "Content-Length: 100000\r\n\r\n" + QByteArray(100000, 'c')), 413},
        {"POST without Content-Length", withHost("POST / HTTP/1.1\r\n", "\r\n{}"), 411},
        {"chunked body", withHost("POST / HTTP/1.1\r\n", "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"), 411},
        {"garbage", [](quint16) { return QByteArray("hello there\r\n\r\n"); }, 400},
        {"binary", [](quint16) { return QByteArray("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\x00\xff\xfe", 14); }, 400},
        {"absolute URL", withHost("GET http://127.0.0.1/ HTTP/1.1\r\n", "\r\n"), 400},
        {"HTTP/2 preface", [](quint16) { return QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"); }, 400},
        {"wrong Host", [](quint16) { return QByteArray("GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n"); }, 421},
        {"right name, wrong port", [](quint16) { return QByteArray("GET / HTTP/1.1\r\nHost: localhost:1\r\n\r\n"); }, 421},
        {"missing Host", [](quint16) { return QByteArray("GET / HTTP/1.1\r\n\r\n"); }, 421},
        {"slow head", withHost("GET /slow HTTP/1.1\r\n", "X-Pad: " + QByteArray(200, 'p') + "\r\n\r\n"), 408, 20},
        {"slow body", withHost("POST / HTTP/1.1\r\n", "Content-Length: 10\r\n\r\n{\""), 408},
        {"dribbled body", withHost("POST / HTTP/1.1\r\n", "Content-Length: 100\r\n\r\n" + QByteArray(100, ' ')), 408, 20},
        {"silent connection", [](quint16) { return QByteArray(); }, 408, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        quick(rig.server);
        rig.start();
        TestClient c(rig.port());
        ASSERT_TRUE(c.open());
        const QByteArray bytes = row.bytes(rig.port());
        if (row.dribbleMs) {
            // A body comes a byte at a time after its head at once; a head a byte at a time.
            const qsizetype head = bytes.startsWith("POST") ? bytes.indexOf("\r\n\r\n") + 4 : 0;
            c.send(bytes.left(head));
            c.dribble(bytes.mid(head), row.dribbleMs);
        } else
            c.send(bytes);
        const Response r = c.next();
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.header("connection"), "close");
        EXPECT_TRUE(r.body.startsWith("{\"error\":\"")) << r.body.constData();
        EXPECT_TRUE(c.closedByServer());
        // A slow head or body is cut at its deadline, not kept alive by each byte.
        if (row.dribbleMs) {
            EXPECT_LT(c.sent(), bytes.size() / 2);
        }
        EXPECT_TRUE(rig.seen.empty());
        EXPECT_EQ(rig.refusals, row.request ? std::vector<int>{row.status} : std::vector<int>{});
        EXPECT_TRUE(rig.stillServes());
    }
}

TEST(HttpServer, HandsEachRequestOverWithItsFieldsAndTheFixedHeaders)
{
    Rig rig;
    rig.answer = [](const HttpRequest& request, std::shared_ptr<HttpExchange> exchange) {
        HttpResponse r;
        r.body = request.method + " " + request.body;
        r.headers = {{"Access-Control-Allow-Origin", "*"}, {"Set-Cookie", "a=b; HttpOnly"}};
        exchange->respond(r);
    };
    rig.start();
    TestClient c(rig.port());
    ASSERT_TRUE(c.open());
    c.send("POST /api/units/studio1/recall?x=1 HTTP/1.1\r\n" + hostLine(rig.port())
           + "Content-Type: application/json\r\nContent-Length: 15\r\n\r\n{\"preset\":\"12\"}");
    const Response r = c.next();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "POST {\"preset\":\"12\"}");
    EXPECT_EQ(r.header("content-length"), QByteArray::number(r.body.size()));
    EXPECT_EQ(r.header("content-security-policy"), "default-src 'self'; frame-ancestors 'none'");
    EXPECT_EQ(r.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(r.header("referrer-policy"), "no-referrer");
    EXPECT_EQ(r.header("cache-control"), "no-store");
    EXPECT_EQ(r.header("set-cookie"), "a=b; HttpOnly");
    EXPECT_FALSE(r.head.toLower().contains("access-control"));
    ASSERT_EQ(rig.seen.size(), 1u);
    const HttpRequest& seen = rig.seen.front();
    EXPECT_EQ(seen.path, "/api/units/studio1/recall");
    EXPECT_EQ(seen.query, "x=1");
    EXPECT_EQ(seen.header("content-type"), "application/json");
    EXPECT_EQ(seen.peer, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(seen.peerPort, c.socket().localPort());
    EXPECT_FALSE(seen.tls);

    // A client that waits to be asked for its body is asked once the head has passed.
    c.send("POST /wait HTTP/1.1\r\n" + hostLine(rig.port()) + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return c.received() == "HTTP/1.1 100 Continue\r\n\r\n"; }));
    c.received().clear();
    c.send("{}");
    EXPECT_EQ(c.next().body, "POST {}");

    // Every default name of a loopback server, and one more allowed by name.
    Rig named;
    named.server.allowedHosts = {QStringLiteral("studio.example")};
    named.start();
    const QByteArray port = QByteArray::number(named.port());
    for (const QByteArray& host : {"localhost:" + port, "127.0.0.1:" + port, "[::1]:" + port, QByteArray("Studio.Example"),
                                   QByteArray("studio.example:8443")}) {
        TestClient d(named.port());
        ASSERT_TRUE(d.open());
        d.send("GET /h HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        EXPECT_EQ(d.next().status, 200) << host.constData();
    }
    // HTTP/1.0 needs no Host, and its connection closes after the answer.
    TestClient old(named.port());
    ASSERT_TRUE(old.open());
    old.send("GET /old HTTP/1.0\r\n\r\n");
    const Response o = old.next();
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.header("connection"), "close");
    EXPECT_TRUE(old.closedByServer());
}

TEST(HttpServer, KeepsAliveAndAnswersPipelinedRequestsInOrderOneAtATime)
{
    Rig rig;
    quick(rig.server);
    rig.server.handlerTimeoutMs = 5000;
    // Answers later, so a handler that got the next request before this answer was written
    // would show.
    int outstanding = 0;
    int overlaps = 0;
    rig.answer = [&](const HttpRequest& request, std::shared_ptr<HttpExchange> exchange) {
        if (outstanding++) ++overlaps;
        QTimer::singleShot(30, [&, exchange, path = request.path] {
            HttpResponse r;
            r.body = path;
            --outstanding;
            exchange->respond(r);
        });
    };
    rig.start();
    TestClient c(rig.port());
    ASSERT_TRUE(c.open());
    c.send(rig.get("/one"));
    EXPECT_EQ(c.next().body, "/one");
    c.send(rig.get("/two"));
    EXPECT_EQ(c.next().body, "/two");
    c.send(rig.get("/a") + rig.get("/b") + "POST /c HTTP/1.1\r\n" + hostLine(rig.port()) + "Content-Length: 2\r\n\r\n{}" + rig.get("/d"));
    for (const char* path : {"/a", "/b", "/c", "/d"}) {
        const Response r = c.next();
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, path);
        EXPECT_EQ(r.header("connection"), "keep-alive");
    }
    EXPECT_EQ(overlaps, 0);
    // A HEAD answer has the length GET would have but no body: the next answer follows it.
    c.send("HEAD /e HTTP/1.1\r\n" + hostLine(rig.port()) + "\r\n" + rig.get("/f"));
    ASSERT_TRUE(waitUntil([&] { return c.received().count("HTTP/1.1 200") == 2 && c.received().endsWith("/f"); }));
    EXPECT_TRUE(c.received().contains("Content-Length: 2\r\nContent-Security-Policy"));
    EXPECT_TRUE(c.received().contains("\r\n\r\nHTTP/1.1 200 OK"));
    c.received().clear();
    EXPECT_EQ(rig.seen.size(), 8u);
    // Then the keep-alive connection idles out.
    const Response idle = c.next();
    EXPECT_EQ(idle.status, 408);
    EXPECT_TRUE(c.closedByServer());
    EXPECT_TRUE(rig.refusals.empty());
    EXPECT_EQ(rig.seen.size(), 8u);
}

TEST(HttpServer, AnswersLateOrNotAtAll)
{
    Rig rig;
    quick(rig.server);
    std::vector<std::shared_ptr<HttpExchange>> kept;
    int closed = 0;
    rig.answer = [&](const HttpRequest&, std::shared_ptr<HttpExchange> exchange) {
        exchange->onClosed([&] { ++closed; });
        kept.push_back(exchange);
    };
    rig.start();
    TestClient c(rig.port());
    ASSERT_TRUE(c.open());
    c.send(rig.get("/never"));
    // Nobody answers: the client hears so at the handler's deadline and the exchange ends.
    const Response r = c.next();
    EXPECT_EQ(r.status, 503);
    EXPECT_TRUE(c.closedByServer());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(kept[0]->alive());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rig.refusals, std::vector<int>{503});
    kept[0]->respond({});  // too late: nothing happens

    // An answer well within the deadline arrives.
    rig.server.handlerTimeoutMs = 5000;
    TestClient d(rig.port());
    ASSERT_TRUE(d.open());
    d.send(rig.get("/late"));
    ASSERT_TRUE(waitUntil([&] { return kept.size() == 2; }));
    EXPECT_TRUE(kept[1]->alive());
    waitUntil([] { return false; }, 100);
    HttpResponse late;
    late.status = 409;
    late.body = R"({"ok":false})";
    kept[1]->respond(late);
    EXPECT_EQ(d.next().status, 409);
    EXPECT_FALSE(kept[1]->alive());
    // The next request on the connection ends the answered exchange; a client that goes
    // away while waiting ends its own.
    d.send(rig.get("/gone"));
    ASSERT_TRUE(waitUntil([&] { return kept.size() == 3; }));
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(kept[2]->alive());
    d.socket().abort();
    EXPECT_TRUE(waitUntil([&] { return closed == 3 && !kept[2]->alive(); }));
}

TEST(HttpServer, HoldsTheConnectionCapsUnderAFlood)
{
    struct Row {
        const char* name;
        int addresses;              // clients come from 127.0.0.1 .. 127.0.0.N
        bool capLoopbackPerAddress;
        size_t cap;
    };
    for (const Row& row : {Row{"one address", 1, true, 16}, Row{"twenty addresses", 20, true, 64},
                           Row{"loopback shares the total only", 1, false, 64}}) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.server.capLoopbackPerAddress = row.capLoopbackPerAddress;
        // Requests are held unanswered, so no connection that sent one can be closed to make room.
        std::vector<std::shared_ptr<HttpExchange>> held;
        rig.answer = [&](const HttpRequest&, std::shared_ptr<HttpExchange> exchange) { held.push_back(exchange); };
        rig.start();
        std::vector<std::unique_ptr<TestClient>> clients;
        for (int i = 0; i < 200; ++i)
            clients.push_back(std::make_unique<TestClient>(rig.port(), QHostAddress(QStringLiteral("127.0.0.%1").arg(1 + i % row.addresses))));
        int most = 0;
        for (auto& c : clients) c->send(rig.get("/many"));  // sent once connected
        // Every client is either held or gone.
        ASSERT_TRUE(waitUntil([&] {
            most = std::max(most, rig.server.connections());
            return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->socket().state() == QAbstractSocket::UnconnectedState; })
                   || held.size() + std::count_if(clients.begin(), clients.end(), [](const auto& c) {
                          return c->socket().state() == QAbstractSocket::UnconnectedState;
                      }) == clients.size();
        }, 20000));
        EXPECT_LE(size_t(most), row.cap);
        EXPECT_EQ(held.size(), row.cap);
        EXPECT_EQ(rig.seen.size(), row.cap);
        EXPECT_TRUE(rig.refusals.empty());  // no request was read from those closed
        // The held ones are answered.
        for (auto& e : held) e->respond({200, "text/plain", "late", {}});
        size_t answered = 0;
        for (auto& c : clients)
            if (c->socket().state() != QAbstractSocket::UnconnectedState) answered += c->next().status == 200;
        EXPECT_EQ(answered, row.cap);
        clients.clear();
        EXPECT_TRUE(waitUntil([&] { return rig.server.connections() == 0; }));
        rig.answer = nullptr;
        EXPECT_TRUE(rig.stillServes());
    }
}

TEST(HttpServer, MakesRoomByClosingTheConnectionIdleLongest)
{
    Rig rig;
    rig.server.maxConnections = 3;
    rig.start();
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TestClient>(rig.port()));
        clients.back()->send(rig.get("/kept"));
        ASSERT_EQ(clients.back()->next().status, 200);
        waitUntil([] { return false; }, 20);  // idle since one after the other
    }
    // All three idle: a new client is served and the one idle longest closed.
    TestClient fourth(rig.port());
    fourth.send(rig.get("/fourth"));
    EXPECT_EQ(fourth.next().status, 200);
    EXPECT_TRUE(clients[0]->closedByServer());
    EXPECT_EQ(clients[1]->socket().state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(clients[2]->socket().state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(rig.server.turnedAway(), 0);

    // None idle (each waits for an answer): the next ones are turned away unread, with a
    // line a second on the log, not one each.
    int turnedAwayLines = 0;
    QObject::connect(&rig.server, &HttpServer::logged, [&](const QString& line) { turnedAwayLines += line.contains(QLatin1String("turned away")); });
    std::vector<std::shared_ptr<HttpExchange>> held;
    rig.answer = [&](const HttpRequest&, std::shared_ptr<HttpExchange> exchange) { held.push_back(exchange); };
    clients[1]->send(rig.get("/busy"));
    clients[2]->send(rig.get("/busy"));
    fourth.send(rig.get("/busy"));
    ASSERT_TRUE(waitUntil([&] { return held.size() == 3; }));
    const size_t seen = rig.seen.size();
    std::vector<std::unique_ptr<TestClient>> more;
    for (int i = 0; i < 50; ++i) {
        more.push_back(std::make_unique<TestClient>(rig.port()));
        more.back()->send(rig.get("/more"));
    }
    for (auto& c : more) {
        const Response r = c->next();
        EXPECT_TRUE(r.status == 503 || r.status == 0) << r.status;
        EXPECT_TRUE(c->closedByServer());
    }
    EXPECT_EQ(rig.seen.size(), seen);
    EXPECT_EQ(rig.server.turnedAway(), 50);
    EXPECT_GE(turnedAwayLines, 1);
    EXPECT_LT(turnedAwayLines, 20);
    for (auto& e : held) e->respond({});
    EXPECT_EQ(clients[1]->next().status, 200);
}
