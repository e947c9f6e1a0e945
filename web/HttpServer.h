#pragma once
// Our HTTP/1.1 server on QTcpServer (TLS by QSslSocket), with every limit of its own: the
// request reader's caps, time-outs for a slow head, a slow body, an idle connection and an
// application that never answers, a cap on connections (in all and per address), a Host
// allow-list, and a cap on what an event stream's reader may fall behind. Each complete
// request that passes reaches the handler once; the handler answers through the exchange.
// Runs in the thread of its event loop and never waits on anything.
//
// It listens where it is told: whether an address other than loopback is allowed (only with
// a token) is for its owner to decide.
#include "web/HostAllowList.h"
#include "web/HttpExchange.h"
#include "web/HttpRequestReader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

#include <optional>
#include <vector>

namespace qor::web {

class HttpConnection;

class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(HttpHandler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    // Serves TLS with this certificate chain and key (PEM files) from the next listen on;
    // false, with why, when they cannot serve (see TlsFiles.h).
    bool useTls(const QString& certFile, const QString& keyFile, QString* error = nullptr);
    // Port 0: any free one. False, with why, when it cannot listen or an allowed host is no
    // host name.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    void close();
    bool isListening() const;
    quint16 port() const;
    bool tls() const { return tls_.has_value(); }

    // Host names or addresses (with or without a port, see HostAllowList.h) answered besides
    // the defaults: the address listened on with its port (every address of the machine's
    // interfaces when listening on all), and for loopback localhost, 127.0.0.1 and [::1]
    // with the port. Another Host, or none on HTTP/1.1: 421. Set before listen.
    QStringList allowedHosts;

    HttpLimits limits;
    // The head must be complete this long after its first byte; the body this long after the head.
    int headTimeoutMs = 10000;
    int bodyTimeoutMs = 10000;
    // A connection without a request (new, or between keep-alive requests), or whose client
    // takes no byte of its answer, for this long: 408 and closed.
    int idleMs = 30000;
    // An application that has not answered a request by then: 503 and closed. Generous, as a
    // recall may wait for a backup of the unit (about 30 s on a real line) to end.
    int handlerTimeoutMs = 120000;
    // Connections beyond these are closed at once, unread (a 503 line for plain HTTP), unless
    // an idle one (no request under way) can make room: the one idle longest is closed
    // instead, as browsers keep idle connections open and reopen them at no cost. Loopback
    // clients (local programs, a reverse proxy in front, which brings every remote client
    // from one address) share the total only, unless `capLoopbackPerAddress`.
    int maxConnections = 64;
    int maxPerAddress = 16;
    bool capLoopbackPerAddress = false;
    // An event stream whose unsent bytes would pass this is closed: a page that stopped
    // reading costs no more memory than this.
    qint64 maxEventBacklog = 256 * 1024;

    // Connections open now, and the response and event bytes they have not yet sent.
    int connections() const { return int(connections_.size()); }
    // Connections turned away by the caps since the start.
    qint64 turnedAway() const { return turnedAwayTotal_; }
    qint64 queuedBytes() const;
    // The TLS set-up of useTls.
    QSslConfiguration tlsConfiguration() const;

    // For the connections.
    qint64 clock() const { return clock_.elapsed(); }
    bool allowsHost(const QByteArray& host, bool tls) const;
    void handle(const HttpRequest& request, std::shared_ptr<HttpExchange> exchange);
    void refusal(const QHostAddress& peer, quint16 port, int status, const QByteArray& reason);
    void note(const QHostAddress& peer, quint16 port, const QString& what);

signals:
    // A request refused by the server itself (it never reached the handler, or the handler
    // did not answer in time: 503), with the status sent and why; one per connection, as each
    // refusal closes its connection. Connections that began no request (turned away by the
    // caps, idle too long) are logged only.
    void refused(const QString& peer, int status, const QByteArray& reason);
    // Refusals, cut streams, time-outs: one line each; turned-away connections: one line a
    // second at most.
    void logged(const QString& line);

private:
    class Listener;
    void incoming(qintptr descriptor);
    void turnedAway(const QHostAddress& peer, quint16 port, bool perAddress);
    // Closes the connection idle longest (from `peer` only, when given); false when none is idle.
    bool makeRoom(const QHostAddress& peer);

    HttpHandler handler_;
    Listener* listener_;
    HostAllowList hosts_;
    std::optional<QSslConfiguration> tls_;
    std::vector<HttpConnection*> connections_;
    qint64 turnedAwayTotal_ = 0;
    qint64 turnedAwaySince_ = 0;
    QElapsedTimer turnedAwayLog_;
    QElapsedTimer clock_;
};

} // namespace qor::web
