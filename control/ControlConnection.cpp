/*
 * Holds one non-blocking connection to the control socket. open checks the path and starts
 * connecting, and the line is sent once the peer's user matches; take splits what arrives into
 * lines for received. end tears the socket down and queues ended, while close tears it down
 * silently. ended_, set by both, lets at most one ended go out per open.
 */
#include "control/ControlConnection.h"

#include "control/PrivateFolder.h"

#include <QLocalSocket>

#include <unistd.h>

namespace qor::control {

ControlConnection::ControlConnection(QObject* parent) : QObject(parent) {}

ControlConnection::~ControlConnection()
{
    close();
}

bool ControlConnection::isOpen() const
{
    return socket_ && !ended_;
}

bool ControlConnection::open(const QString& path, const QByteArray& line, int maxLineBytes, QString* error)
{
    // Any earlier connection is dropped silently first. True means only that connecting has begun;
    // a later failure comes through ended.
    close();
    QString why;
    switch (lookAtSocketPath(path, &why)) {
    case PathKind::Missing:
        if (error) *error = QStringLiteral("no program serves its control socket");
        return false;
    case PathKind::Untrusted:
        if (error) *error = QStringLiteral("the control socket %1 %2: not trusted").arg(path, why);
        return false;
    case PathKind::OwnSocket: break;
    }
    ended_ = false;
    buffer_.clear();
    line_ = line;
    cap_ = maxLineBytes;
    socket_ = new QLocalSocket(this);
    socket_->setReadBufferSize(2 * qint64(cap_) + 64);
    connect(socket_, &QLocalSocket::connected, this, [this] {
        const qint64 peer = peerUser(socket_->socketDescriptor());
        if (peer != qint64(::geteuid())) {
            end(QStringLiteral("the program serving the control socket runs as user %1, not as you: not trusted").arg(peer));
            return;
        }
        socket_->write(line_);
    });
    connect(socket_, &QLocalSocket::readyRead, this, &ControlConnection::take);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        take();
        end(QStringLiteral("the program holding the port closed the connection"));
    });
    // Only a failure before the connection is up ends it here; errors on a live connection are
    // left to the disconnected handler.
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        if (socket_->state() != QLocalSocket::ConnectedState)
            end(QStringLiteral("the program holding the port is not there: %1").arg(socket_->errorString()));
    });
    socket_->connectToServer(path);
    return true;
}

void ControlConnection::close()
{
    if (!socket_) return;
    ended_ = true;  // no signal for a close asked for
    // The handlers are disconnected before abort, so abort's own signals never reach take or end.
    // deleteLater is used because close may run inside one of the socket's signals.
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}

void ControlConnection::take()
{
    while (socket_ && !ended_ && socket_->isOpen()) {
        // No more is read than 2 * cap_ + 64 bytes held in all. A line longer than cap_, or
        // leftover bytes over cap_ with no newline, ends the connection.
        const QByteArray more = socket_->read(2 * qint64(cap_) + 64 - buffer_.size());
        buffer_ += more;
        qsizetype nl;
        // ended_ and socket_ are checked again after each emit, because a handler of received may
        // close or reopen the connection.
        while (!ended_ && (nl = buffer_.indexOf('\n')) >= 0) {
            QByteArray one = buffer_.left(nl);
            buffer_.remove(0, nl + 1);
            if (one.endsWith('\r')) one.chop(1);
            if (one.size() > cap_) {
                end(QStringLiteral("the program holding the port sent no valid answer"));
                return;
            }
            emit received(one);
        }
        if (buffer_.size() > cap_) {
            end(QStringLiteral("the program holding the port sent no valid answer"));
            return;
        }
        // Nothing more could be read; the next readyRead calls take again.
        if (more.isEmpty()) return;
    }
}

void ControlConnection::end(const QString& why)
{
    if (ended_) return;
    ended_ = true;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // Never from inside open() or a handler of received(): the listener may open again.
    QMetaObject::invokeMethod(this, [this, why] { emit ended(why); }, Qt::QueuedConnection);
}

} // namespace qor::control
