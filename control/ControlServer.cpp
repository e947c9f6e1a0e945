#include "control/ControlServer.h"

#include "control/ControlName.h"
#include "link/UnitSession.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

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
    if (!ok || p < 1 || p > 65535 || portText.startsWith(QLatin1Char('+')))
        return fail(QStringLiteral("\"%1\" is no port number (1 to 65535)").arg(portText));
    QHostAddress a;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        a = QHostAddress(QHostAddress::LocalHost);
    else if (!a.setAddress(host))
        return fail(QStringLiteral("\"%1\" is no numeric address").arg(host));
    *address = a;
    *port = static_cast<quint16>(p);
    return true;
}

ControlServer::ControlServer(ControlDispatcher& dispatcher, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher)
{
}

ControlServer::~ControlServer() = default;

bool ControlServer::followDevice(const QString& deviceName, QString* error)
{
    const QString name = localSocketName(deviceName);
    return localName() == name || listenLocal(name, error);
}

bool ControlServer::followSession(UnitSession& session,
                                  std::function<void(const QString& port, const QString& why)> failed,
                                  bool withoutUnit)
{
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
    const bool now = session.connected() || (withoutUnit && !session.comm.deviceName().isEmpty());
    return !now || follow();
}

bool ControlServer::listenLocal(const QString& name, QString* error)
{
    closeLocal();
    {
        // Someone answers there: another program holds this port's socket.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            if (error) *error = QStringLiteral("another program already serves %1").arg(name);
            return false;
        }
    }
    QLocalServer::removeServer(name);  // a socket file left by a program that ended
    local_ = new QLocalServer(this);
    local_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!local_->listen(name)) {
        if (error) *error = local_->errorString();
        delete local_;
        local_ = nullptr;
        return false;
    }
    connect(local_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = local_->nextPendingConnection())
            adopt(s, QStringLiteral("socket"), false);
    });
    return true;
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
    token_ = token;
    connect(tcp_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = tcp_->nextPendingConnection()) {
            const QString source = QStringLiteral("tcp %1:%2").arg(s->peerAddress().toString()).arg(s->peerPort());
            adopt(s, source, !token_.isEmpty());
        }
    });
    return true;
}

quint16 ControlServer::tcpPort() const { return tcp_ ? tcp_->serverPort() : 0; }

void ControlServer::adopt(QIODevice* socket, const QString& source, bool needsAuth)
{
    socket->setParent(this);
    auto close = [socket] {
        if (auto* l = qobject_cast<QLocalSocket*>(socket)) l->disconnectFromServer();
        else if (auto* t = qobject_cast<QAbstractSocket*>(socket)) t->disconnectFromHost();
    };
    auto gone = [socket] {
        if (auto* l = qobject_cast<QLocalSocket*>(socket)) return l->state() == QLocalSocket::UnconnectedState;
        if (auto* t = qobject_cast<QAbstractSocket*>(socket)) return t->state() == QAbstractSocket::UnconnectedState;
        return true;
    };
    if (clients_ >= maxClients) {
        emit logged(QStringLiteral("%1 turned away: %2 clients already").arg(source).arg(maxClients));
        socket->write(errAnswer(QStringLiteral("busy: too many clients")));
        close();
        if (gone()) socket->deleteLater();
        else connect(socket, SIGNAL(disconnected()), socket, SLOT(deleteLater()));
        return;
    }
    ++clients_;

    struct Client {
        QByteArray buffer;
        bool authed = false;
        bool waiting = false;  // a request of this client is with the dispatcher
        bool closing = false;
    };
    auto client = std::make_shared<Client>();
    client->authed = !needsAuth;
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(idleMs);
    QPointer<QIODevice> guard(socket);

    auto finish = [client, close] {
        if (client->closing) return;
        client->closing = true;
        close();
    };
    connect(idle, &QTimer::timeout, socket, [this, source, client, finish] {
        if (client->waiting) return;  // the answer is on its way; the wait is not the client's
        emit logged(QStringLiteral("%1 closed: idle").arg(source));
        finish();
    });
    connect(socket, SIGNAL(disconnected()), socket, SLOT(deleteLater()));
    connect(socket, &QObject::destroyed, this, [this] { --clients_; });

    // Takes the complete lines the client sent, one request at a time.
    auto handle = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weak = handle;
    *handle = [this, guard, client, idle, source, finish, weak] {
        QIODevice* s = guard.data();
        if (!s || client->closing) return;
        client->buffer += s->readAll();
        while (!client->waiting && !client->closing) {
            const qsizetype nl = client->buffer.indexOf('\n');
            if (nl < 0) {
                if (client->buffer.size() > MaxLineBytes + 1) {
                    emit logged(QStringLiteral("%1 closed: line too long").arg(source));
                    s->write(errAnswer(QStringLiteral("line too long")));
                    finish();
                }
                return;
            }
            const QByteArray line = client->buffer.left(nl);
            client->buffer.remove(0, nl + 1);
            idle->start();
            const Request r = parseRequest(line);
            if (!client->authed) {
                if (r.kind == Request::Auth && sameToken(r.token, token_)) {
                    client->authed = true;
                    s->write(okAnswer());
                    continue;
                }
                emit logged(QStringLiteral("%1 refused: no valid AUTH").arg(source));
                s->write(errAnswer(QStringLiteral("not authorised: send AUTH <token> first")));
                finish();
                return;
            }
            if (r.kind == Request::Auth) {
                s->write(client->authed && !token_.isEmpty() ? okAnswer() : errAnswer(QStringLiteral("no token is needed here")));
                continue;
            }
            if (r.kind == Request::Invalid) {
                // Refused here: nothing of it reaches the unit.
                s->write(errAnswer(r.error));
                continue;
            }
            client->waiting = true;
            dispatcher_.submit(r, source, [guard, client, idle, weak](const QByteArray& answer) {
                client->waiting = false;
                if (!guard) return;
                guard->write(answer);
                // Out now: an answer given as the program ends must not die in its buffer.
                if (auto* l = qobject_cast<QLocalSocket*>(guard.data())) l->flush();
                else if (auto* t = qobject_cast<QAbstractSocket*>(guard.data())) t->flush();
                idle->start();
                // Lines that came meanwhile.
                QTimer::singleShot(0, guard.data(), [weak] {
                    if (auto h = weak.lock()) (*h)();
                });
            });
        }
    };
    connect(socket, &QIODevice::readyRead, this, [handle] { (*handle)(); });
    idle->start();
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, socket, [handle] { (*handle)(); });
}

} // namespace qor::control
