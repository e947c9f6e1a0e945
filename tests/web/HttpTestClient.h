#pragma once
// A server on 127.0.0.1 with a handler that records every request that reached it, and
// clients on sockets in the same event loop that read its responses one by one.
#include "web/HttpServer.h"

#include <QByteArray>
#include <QSslSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace web_test {

// Runs the event loop until done() or ms have passed; done() at the end.
bool waitUntil(const std::function<bool()>& done, int ms = 5000);

struct Response {
    int status = 0;  // 0: none came
    QByteArray head;
    QByteArray body;
    QByteArray header(const QByteArray& name) const;  // first value; name in any case
    int count(const QByteArray& name) const;
};

class TestClient {
public:
    // From `from` (any 127.0.0.x) when given; with TLS it accepts the server's certificate.
    explicit TestClient(quint16 port, const QHostAddress& from = {}, bool tls = false);
    bool open(int ms = 5000);
    void send(const QByteArray& bytes);
    // Sends one byte every msPerByte while the connection lasts; sent() tells how far it got.
    void dribble(const QByteArray& bytes, int msPerByte);
    qsizetype sent() const { return sent_; }
    // The next complete response (by its Content-Length); status 0 when none came in time.
    Response next(int ms = 5000);
    // Whether the server ended the connection (within ms).
    bool closedByServer(int ms = 5000);
    QByteArray& received() { return received_; }
    QSslSocket& socket() { return socket_; }

private:
    bool complete(Response* out);
    QSslSocket socket_;
    QByteArray received_;
    QTimer dribbler_;
    QByteArray dribbling_;
    qsizetype sent_ = 0;
    bool tls_;
    quint16 port_;
};

// The server under test with a recording handler. By default each request is answered
// at once: 200, the path as the body.
struct Rig {
    std::vector<qor::web::HttpRequest> seen;
    std::function<void(const qor::web::HttpRequest&, std::shared_ptr<qor::web::HttpExchange>)> answer;
    qor::web::HttpServer server;
    std::vector<int> refusals;

    Rig();
    // Listens on 127.0.0.1, any port.
    void start();
    quint16 port() const { return server.port(); }
    // A fresh client gets a normal GET answered: the server still serves.
    bool stillServes();
    QByteArray get(const QByteArray& path) const;  // a GET with a good Host
};

} // namespace web_test
