/*
 * Parses a HOST:PORT listen address and runs the two listeners of ControlServer. One is a local
 * socket that follows the unit's device and refuses clients of other users; the other is an
 * optional TCP listener that demands a token on non-loopback addresses. New connections on either
 * listener are handed to adopt, tagged with their pool and with whether AUTH is required. Each
 * listen call first drops the listener it replaces, so at most one of each kind exists.
 */
#include "control/ControlServer.h"

#include "control/ControlName.h"
#include "control/PrivateFolder.h"
#include "link/UnitSession.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace qor::control {

bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QString host, portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1String("]:"));
        // "[::1]:9000" gives host "::1" and port "9000". A bracket without a following "]:" is
        // refused.
        if (close < 0) return fail(QStringLiteral("\"%1\" is not HOST:PORT").arg(text));
        host = text.mid(1, close - 1);
        portText = text.mid(close + 2);
    } else {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0 || text.indexOf(QLatin1Char(':')) != colon)
            return fail(QStringLiteral("\"%1\" is not HOST:PORT").arg(text));
        host = text.left(colon);
        portText = text.mid(colon + 1);
    }
    bool ok = false;
    const uint p = portText.toUInt(&ok);
    // A signed form such as "+80" is refused explicitly, so only plain digits name a port.
    if (!ok || p < 1 || p > 65535 || portText.startsWith(QLatin1Char('+')))
        return fail(QStringLiteral("\"%1\" is no port number (1 to 65535)").arg(portText));
    QHostAddress a;
    // "localhost" maps to the IPv4 loopback address only; any other host must be numeric.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        a = QHostAddress(QHostAddress::LocalHost);
    else if (!a.setAddress(host))
        return fail(QStringLiteral("\"%1\" is no numeric address").arg(host));
    // An IPv4 address written the IPv6 way ("::ffff:127.0.0.1") is listened on as IPv4.
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    if (v4 && a.protocol() == QAbstractSocket::IPv6Protocol)
        a = QHostAddress(ip4);
    *address = a;
    *port = static_cast<quint16>(p);
    return true;
}

ControlServer::ControlServer(RequestSink& dispatcher, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher)
{
}

ControlServer::~ControlServer() = default;

bool ControlServer::followDevice(const QString& deviceName, QString* error)
{
    // An empty path means no socket can be named for this device, so any old listener is closed as
    // well.
    const QString path = localSocketPath(deviceName, error);
    if (path.isEmpty()) {
        closeLocal();
        return false;
    }
    // Already serving the same path is success without listening again.
    return localName() == path || listenLocal(path, error);
}

bool ControlServer::followSession(UnitSession& session,
                                  std::function<void(const QString& port, const QString& why)> failed,
                                  bool withoutUnit)
{
    // The session is captured by reference and used again on every reconnect.
    auto follow = [this, &session, failed] {
        QString error;
        if (followDevice(session.comm.deviceName(), &error))
            return true;
        if (failed)
            failed(session.comm.portLabel(), error);
        else
            qWarning("control socket for %s: %s", qPrintable(session.comm.portLabel()), qPrintable(error));
        return false;
    };
    connect(&session, &UnitSession::connectionChanged, this, [follow](bool connected) {
        if (connected)
            follow();
    });
    // Returns true when nothing is to be served yet; the connection above serves the socket later.
    const bool now = session.connected() || (withoutUnit && !session.comm.deviceName().isEmpty());
    return !now || follow();
}

bool ControlServer::listenLocal(const QString& path, QString* error)
{
    // The old listener is closed first, so a failure here leaves no socket served.
    closeLocal();
    QString why;
    switch (lookAtSocketPath(path, &why)) {
    case PathKind::Missing:
        break;
    case PathKind::Untrusted:
        // Not ours: neither followed nor removed; whoever put it there must take it away.
        if (error) *error = QStringLiteral("the control socket %1 %2: not trusted, not served").arg(path, why);
        return false;
    case PathKind::OwnSocket: {
        // Someone answers there: another program of ours holds this port's socket.
        QLocalSocket probe;
        probe.connectToServer(path);
        // A live answer within 200 ms means the socket is in use; otherwise the file is stale and
        // is removed.
        if (probe.waitForConnected(200)) {
            if (error) *error = QStringLiteral("another program already serves %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);  // a socket file left by a program that ended
        break;
    }
    }
    local_ = new QLocalServer(this);
    // UserAccessOption limits the socket file to this user; fromThisUser also checks each peer.
    local_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!local_->listen(path)) {
        if (error) *error = QStringLiteral("cannot serve the control socket %1: %2").arg(path, local_->errorString());
        delete local_;
        local_ = nullptr;
        return false;
    }
    connect(local_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = local_->nextPendingConnection()) {
            // Refused sockets were already told, aborted and scheduled for deletion by
            // fromThisUser.
            if (!fromThisUser(s)) continue;
            adopt(s, QStringLiteral("socket"), {}, {}, Pool::Local, false);
        }
    });
    return true;
}

bool ControlServer::fromThisUser(QLocalSocket* socket)
{
    const qint64 peer = peerUser(socket->socketDescriptor());
    // The peer's user is compared with the effective user id, so a client running as another user,
    // root included, is refused.
    if (peer == qint64(::geteuid()))
        return true;
    // The socket's mode keeps other users out; root, or a folder opened by mistake, does not.
    emit logged(QStringLiteral("socket client of user %1 refused: not the user of this program").arg(peer));
    socket->write(errAnswer(QStringLiteral("not authorised: this socket serves its own user only")));
    socket->flush();
    socket->abort();
    socket->deleteLater();
    return false;
}

void ControlServer::closeLocal()
{
    if (!local_) return;
    local_->close();
    local_->deleteLater();
    local_ = nullptr;
}

QString ControlServer::localName() const { return local_ ? local_->serverName() : QString(); }
bool ControlServer::listeningLocal() const { return local_ && local_->isListening(); }

bool ControlServer::listenTcp(const QHostAddress& address, quint16 port, const QByteArray& token, QString* error)
{
    // Refused before anything is replaced, so the current TCP listener keeps running.
    if (!address.isLoopback() && token.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 is not a loopback address: listening there needs --token-file")
                         .arg(address.toString());
        return false;
    }
    delete tcp_;
    tcp_ = new QTcpServer(this);
    if (!tcp_->listen(address, port)) {
        if (error) *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(tcp_->errorString());
        delete tcp_;
        tcp_ = nullptr;
        return false;
    }
    // Stored only after listening succeeds; a non-empty token makes each new client send AUTH
    // first.
    token_ = token;
    connect(tcp_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = tcp_->nextPendingConnection()) {
            const QString address = s->peerAddress().toString();
            // The address alone feeds the per-address limits; address:port names the client in
            // logs.
            const QString peer = QStringLiteral("%1:%2").arg(address).arg(s->peerPort());
            adopt(s, QStringLiteral("tcp ") + peer, address, peer, Pool::Tcp, !token_.isEmpty());
        }
    });
    return true;
}

// Gives the port actually bound, also when 0 asked for any free one, and 0 when not listening.
quint16 ControlServer::tcpPort() const { return tcp_ ? tcp_->serverPort() : 0; }

} // namespace qor::control
