#include "web/HttpConnection.h"

#include "web/HttpResponseText.h"
#include "web/HttpServer.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace qor::web {

namespace {

// What Qt takes from the system for a connection before the reader asks for it: a client
// that sends more (pipelined requests, a flood) waits in the system's buffers.
constexpr qint64 kReadBuffer = 16 * 1024;
// After a refusal the connection reads and drops what the client still sends, for this
// long at most, so the refusal reaches it instead of a reset.
constexpr int kLingerMs = 2000;
// Bytes a client may send on its event stream (it should send none) before it is cut.
constexpr qint64 kMaxIgnored = 64 * 1024;

class Exchange : public HttpExchange {
public:
    Exchange(HttpConnection* connection, quint64 seq) : connection_(connection), seq_(seq) {}
    void respond(const HttpResponse& response) override
    {
        if (connection_) connection_->respond(seq_, response);
    }
    bool openEvents() override { return connection_ && connection_->openEvents(seq_); }
    bool pushEvent(const QByteArray& event, const QByteArray& data) override
    {
        return connection_ && connection_->pushEvent(seq_, event, data);
    }
    bool alive() const override { return connection_ && connection_->alive(seq_); }
    void close() override
    {
        if (connection_) connection_->close(seq_);
    }
    void onClosed(std::function<void()> closed) override
    {
        if (connection_)
            connection_->onClosed(seq_, std::move(closed));
        else if (closed)
            closed();
    }

private:
    QPointer<HttpConnection> connection_;
    quint64 seq_;
};

} // namespace

HttpConnection::HttpConnection(HttpServer& server, QTcpSocket* socket, const QHostAddress& peer, quint16 peerPort, bool tls)
    : QObject(&server), server_(server), socket_(socket), timer_(new QTimer(this)), reader_(server.limits), peer_(peer),
      peerPort_(peerPort), tls_(tls)
{
    socket_->setParent(this);
    socket_->setReadBufferSize(kReadBuffer);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(socket_, &QTcpSocket::bytesWritten, this, &HttpConnection::written);
    connect(socket_, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::UnconnectedState) finish();
    });
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (state_ == State::Handshake || socket_->state() == QAbstractSocket::UnconnectedState) abort();
    });
    if (auto* ssl = qobject_cast<QSslSocket*>(socket_)) {
        enter(State::Handshake, server_.headTimeoutMs);
        // Under TLS the answer has left only once its encrypted bytes have.
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::written);
        connect(ssl, &QSslSocket::encrypted, this, [this] {
            enter(State::Idle, server_.idleMs);
            readMore();
        });
        ssl->setSslConfiguration(server_.tlsConfiguration());
        ssl->startServerEncryption();
    } else {
        enter(State::Idle, server_.idleMs);
        QTimer::singleShot(0, this, &HttpConnection::readMore);
    }
}

HttpConnection::~HttpConnection() = default;

qint64 HttpConnection::queued() const
{
    const auto* ssl = qobject_cast<const QSslSocket*>(socket_);
    return socket_->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
}

void HttpConnection::enter(State state, int deadlineMs)
{
    if (state == State::Idle && state_ != State::Idle) idleSince_ = server_.clock();
    state_ = state;
    if (deadlineMs > 0)
        timer_->start(deadlineMs);
    else
        timer_->stop();
}

void HttpConnection::readMore()
{
    if (state_ == State::Events || state_ == State::Closing) {
        // Nothing is asked of these clients any more: what they send is dropped, a flood on an
        // event stream cut (lingering ends by its deadline).
        ignored_ += socket_->read(kReadBuffer).size();
        if (state_ == State::Events && ignored_ > kMaxIgnored) abort();
        return;
    }
    while ((state_ == State::Idle || state_ == State::Head || state_ == State::Body) && socket_->bytesAvailable() > 0) {
        if (state_ == State::Idle) enter(State::Head, server_.headTimeoutMs);
        const QByteArray chunk = socket_->peek(std::min(socket_->bytesAvailable(), qint64(reader_.wanted())));
        socket_->read(reader_.feed(chunk));
        if (reader_.status() == HttpRequestReader::Status::Error) return refuse(reader_.errorStatus(), reader_.errorReason());
        if (state_ == State::Head && reader_.headComplete()) headDone();
        if (state_ == State::Body && reader_.status() == HttpRequestReader::Status::Complete) return dispatch();
    }
}

void HttpConnection::headDone()
{
    const HttpRequest& r = reader_.request();
    if (r.hasHeader("host") ? !server_.allowsHost(r.header("host"), tls_) : reader_.minorVersion() == 1)
        return refuse(421, r.hasHeader("host") ? "this server does not answer to that Host" : "the request names no Host");
    if (reader_.expectsContinue()) socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
    enter(State::Body, server_.bodyTimeoutMs);
}

void HttpConnection::dispatch()
{
    keepAlive_ = reader_.keepAlive();
    HttpRequest request = reader_.take();
    headRequest_ = request.method == "HEAD";
    request.peer = peer_;
    request.peerPort = peerPort_;
    request.tls = tls_;
    // The previous exchange ends with this one's start.
    if (auto previous = std::exchange(closed_, {})) previous();
    ++seq_;
    enter(State::Handling, server_.handlerTimeoutMs);
    server_.handle(request, std::make_shared<Exchange>(this, seq_));
}

void HttpConnection::respond(quint64 seq, const HttpResponse& response)
{
    if (seq != seq_ || state_ != State::Handling) return;
    enter(State::Writing, server_.idleMs);
    QByteArray bytes = responseBytes(response, keepAlive_);
    if (headRequest_) bytes.truncate(bytes.indexOf("\r\n\r\n") + 4);  // the length of what GET would send, no body
    socket_->write(bytes);
}

void HttpConnection::written()
{
    if (state_ == State::Writing) {
        if (queued() > 0) return enter(State::Writing, server_.idleMs);  // progress: the client reads
        if (!keepAlive_) {
            enter(State::Closing, kLingerMs);
            return written();
        }
        enter(State::Idle, server_.idleMs);
        return readMore();  // pipelined bytes waited for this
    }
    if (state_ == State::Closing && queued() == 0) {
        // Only the sending side closes: what the client still sends is read and dropped until it
        // closes too, so it reads the answer instead of a reset.
        if (tls_)
            socket_->disconnectFromHost();
        else
            ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
        readMore();
    }
}

void HttpConnection::refuse(int status, const QByteArray& reason, bool request)
{
    if (request)
        server_.refusal(peer_, peerPort_, status, reason);
    else
        server_.note(peer_, peerPort_, QStringLiteral("%1 %2").arg(status).arg(QString::fromUtf8(reason)));
    enter(State::Closing, kLingerMs);
    socket_->write(refusalBytes(status, reason));
}

bool HttpConnection::openEvents(quint64 seq)
{
    if (seq != seq_ || state_ != State::Handling) return false;
    enter(State::Events, 0);  // a stream may sit quiet for as long as it likes
    socket_->write(eventStreamHead());
    readMore();
    return state_ == State::Events;
}

bool HttpConnection::pushEvent(quint64 seq, const QByteArray& event, const QByteArray& data)
{
    if (seq != seq_ || state_ != State::Events) return false;
    const QByteArray bytes = eventBytes(event, data);
    if (bytes.isEmpty()) return false;
    if (queued() + bytes.size() > server_.maxEventBacklog) {
        server_.note(peer_, peerPort_, QStringLiteral("event stream closed: its reader fell %1 bytes behind").arg(queued()));
        abort();
        return false;
    }
    socket_->write(bytes);
    return true;
}

bool HttpConnection::alive(quint64 seq) const
{
    return seq == seq_ && (state_ == State::Handling || state_ == State::Events);
}

void HttpConnection::close(quint64 seq)
{
    if (seq != seq_) return;
    if (state_ == State::Events) {
        enter(State::Closing, kLingerMs);
        written();
    } else if (state_ == State::Handling) {
        abort();
    }
}

void HttpConnection::onClosed(quint64 seq, std::function<void()> closed)
{
    if (!closed) return;
    if (seq == seq_ && state_ != State::Closed)
        closed_ = std::move(closed);
    else
        closed();
}

void HttpConnection::timedOut()
{
    switch (state_) {
    // No request begun: browsers close idle connections this way all day, nothing to audit.
    case State::Idle: return refuse(408, "the connection sat idle too long", false);
    case State::Head: return refuse(408, "the request's head did not come in time");
    case State::Body: return refuse(408, "the request's body did not come in time");
    case State::Handling:
        // The application never answered: the client hears so and the exchange ends.
        if (auto closed = std::exchange(closed_, {})) closed();
        ++seq_;
        return refuse(503, "the server found no answer in time");
    case State::Handshake:
        server_.note(peer_, peerPort_, QStringLiteral("TLS handshake not complete in time"));
        return abort();
    case State::Writing:
        server_.note(peer_, peerPort_, QStringLiteral("the client stopped reading its answer"));
        return abort();
    case State::Closing:
    case State::Events:
    case State::Closed: return abort();
    }
}

void HttpConnection::abort()
{
    if (state_ == State::Closed) return;
    socket_->abort();
    finish();
}

void HttpConnection::finish()
{
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    timer_->stop();
    if (auto closed = std::exchange(closed_, {})) closed();
    emit finished();
}

} // namespace qor::web
