/*
 * Accepts TCP or TLS connections and enforces the total and per-address connection caps on the raw
 * descriptor before any socket object exists. A full server first tries to evict the longest-idle
 * connection; if none is idle, the new connection is turned away, and those refusals are logged at
 * most once a second. Each admitted descriptor becomes an HttpConnection held in `connections_`
 * until its `finished` signal removes it. Complete requests come back through `handle` to the
 * application's handler, and refusals and notes leave as signals.
 */
#include "web/HttpServer.h"

#include "web/HttpConnection.h"
#include "web/HttpResponseText.h"
#include "web/TlsFiles.h"

#include <QSslSocket>
#include <QTcpServer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qor::web {

namespace {

// Borrows `HttpRequest::peerText` so server log lines format peers exactly like requests.
QString peerText(const QHostAddress& peer, quint16 port)
{
    HttpRequest r;
    r.peer = peer;
    r.peerPort = port;
    return r.peerText();
}

} // namespace

// Hands every accepted descriptor to the server before anything is read or a TLS handshake
// starts, so the caps hold for connections that never get that far.
class HttpServer::Listener : public QTcpServer {
public:
    explicit Listener(HttpServer& server) : QTcpServer(&server), server_(server) {}

protected:
    void incomingConnection(qintptr descriptor) override { server_.incoming(descriptor); }

private:
    HttpServer& server_;
};

HttpServer::HttpServer(HttpHandler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), listener_(new Listener(*this))
{
    clock_.start();
}

// Iterates over a copy because `abort` emits `finished`, whose handler erases from `connections_`
// during the loop.
HttpServer::~HttpServer()
{
    listener_->close();
    for (HttpConnection* c : std::vector<HttpConnection*>(connections_)) c->abort();
}

// `tls_` is set only when both files load; once set, every later accept creates a QSslSocket.
bool HttpServer::useTls(const QString& certFile, const QString& keyFile, QString* error)
{
    QSslConfiguration config;
    if (!loadTlsFiles(certFile, keyFile, &config, error)) return false;
    tls_ = config;
    return true;
}

QSslConfiguration HttpServer::tlsConfiguration() const
{
    return tls_.value_or(QSslConfiguration());
}

// Every allowed-host entry is checked before listening, and `hosts_` is replaced only on success.
// The real listening port, which differs from `port` when that is 0, is added.
bool HttpServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    HostAllowList hosts;
    for (const QString& entry : allowedHosts)
        if (!hosts.add(entry, error)) return false;
    // Room for a burst of connections in the system's queue: each is taken at once and
    // served or turned away, rather than left to retry its connect a second later.
    listener_->setListenBacklogSize(256);
    if (!listener_->listen(address, port)) {
        if (error) *error = QStringLiteral("cannot listen on %1 port %2: %3").arg(address.toString()).arg(port).arg(listener_->errorString());
        return false;
    }
    hosts.addListening(address, listener_->serverPort());
    hosts_ = hosts;
    return true;
}

void HttpServer::close()
{
    listener_->close();
}

bool HttpServer::isListening() const
{
    return listener_->isListening();
}

quint16 HttpServer::port() const
{
    return listener_->serverPort();
}

qint64 HttpServer::queuedBytes() const
{
    qint64 total = 0;
    for (const HttpConnection* c : connections_) total += c->queued();
    return total;
}

bool HttpServer::allowsHost(const QByteArray& host, bool tls) const
{
    return hosts_.allows(host, tls);
}

// With no handler, every request gets 404 with a JSON error.
void HttpServer::handle(const HttpRequest& request, std::shared_ptr<HttpExchange> exchange)
{
    if (handler_) {
        handler_(request, std::move(exchange));
    } else {
        HttpResponse r;
        r.status = 404;
        r.body = R"({"error":"nothing is served here"})";
        exchange->respond(r);
    }
}

void HttpServer::refusal(const QHostAddress& peer, quint16 port, int status, const QByteArray& reason)
{
    const QString who = peerText(peer, port);
    emit refused(who, status, reason);
    emit logged(QStringLiteral("http %1: %2 %3").arg(who).arg(status).arg(QString::fromUtf8(reason)));
}

void HttpServer::note(const QHostAddress& peer, quint16 port, const QString& what)
{
    emit logged(QStringLiteral("http %1: %2").arg(peerText(peer, port), what));
}

// The first refusal in a second is logged and the rest are only counted. For example, after one
// logged at t=0 and 50 more within a second, the one at t=1.2s logs "(and 50 more in the second
// before)".
void HttpServer::turnedAway(const QHostAddress& peer, quint16 port, bool perAddress)
{
    // A flood of connections makes one line a second, not one each.
    ++turnedAwayTotal_;
    if (turnedAwayLog_.isValid() && turnedAwayLog_.elapsed() < 1000) {
        ++turnedAwaySince_;
        return;
    }
    turnedAwayLog_.start();
    const qint64 more = std::exchange(turnedAwaySince_, 0);
    note(peer, port, QStringLiteral("connection turned away: %1%2")
                         .arg(perAddress ? QStringLiteral("too many connections from this address") : QStringLiteral("too many connections"))
                         .arg(more ? QStringLiteral(" (and %1 more in the second before)").arg(more) : QString()));
}

// A null peer lets any idle connection go; otherwise only that peer's. Busy connections are never
// evicted.
bool HttpServer::makeRoom(const QHostAddress& peer)
{
    HttpConnection* oldest = nullptr;
    for (HttpConnection* c : connections_)
        if (c->idle() && (peer.isNull() || c->peer() == peer) && (!oldest || c->idleSince() < oldest->idleSince())) oldest = c;
    if (!oldest) return false;
    oldest->abort();  // its finished() takes it off the list at once
    return true;
}

void HttpServer::incoming(qintptr descriptor)
{
    sockaddr_storage sa{};
    socklen_t length = sizeof sa;
    const int fd = int(descriptor);
    // A descriptor whose peer cannot be read is closed without a log line.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        ::close(fd);
        return;
    }
    QHostAddress peer(reinterpret_cast<const sockaddr*>(&sa));
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    // Folding IPv4-mapped addresses to IPv4 makes the same client count as one address in the
    // per-address cap.
    if (v4) peer = QHostAddress(ip4);
    const quint16 peerPort = ntohs(sa.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&sa)->sin6_port
                                                            : reinterpret_cast<const sockaddr_in*>(&sa)->sin_port);

    // Loopback peers count only toward the total cap unless `capLoopbackPerAddress` is set.
    const bool perAddress = capLoopbackPerAddress || !peer.isLoopback();
    const auto fromPeer = std::count_if(connections_.begin(), connections_.end(), [&](const HttpConnection* c) { return c->peer() == peer; });
    const bool addressFull = perAddress && fromPeer >= maxPerAddress;
    const bool full = int(connections_.size()) >= maxConnections;
    // When the address is full, only that address's idle connections can make room, so one client
    // cannot evict others.
    if ((addressFull || full) && !makeRoom(addressFull ? peer : QHostAddress())) {
        // Turned away unread, without a socket object: a flood of connections costs a
        // descriptor for a moment each.
        if (!tls_) {
            // Built once; the non-blocking send is best effort and its result is ignored.
            static const QByteArray busy = refusalBytes(503, "too many connections");
            [[maybe_unused]] const auto sent = ::send(fd, busy.constData(), size_t(busy.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        ::close(fd);
        turnedAway(peer, peerPort, addressFull);
        return;
    }
    QTcpSocket* socket = tls_ ? new QSslSocket : new QTcpSocket;
    // On failure the socket object is deleted and the descriptor is closed separately.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(fd);
        return;
    }
    auto* connection = new HttpConnection(*this, socket, peer, peerPort, tls_.has_value());
    connections_.push_back(connection);
    // Removal happens on `finished`, and deletion is deferred because the signal comes from the
    // connection itself.
    connect(connection, &HttpConnection::finished, this, [this, connection] {
        std::erase(connections_, connection);
        connection->deleteLater();
    });
}

} // namespace qor::web
