#pragma once
// The listeners of the control protocol: the local socket (open to this user only) and,
// for `qorctl serve --listen`, TCP. Each client sends one request at a time; each line goes
// to the dispatcher, whose answer goes back to the client that asked.
//
// TCP binds loopback addresses only, unless a token is set: then every client must send
// "AUTH <token>" first. Lines are capped, idle clients are closed, and clients beyond the
// limit are turned away at once, so a flood of connections costs the unit nothing.
#include "control/ControlDispatcher.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QIODevice;
class UnitSession;
class QLocalServer;
class QTcpServer;

namespace qor::control {

// "HOST:PORT" (HOST a numeric address or "localhost"; "[::1]:PORT" for IPv6). False with a
// reason for anything else.
bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error);

class ControlServer : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(ControlDispatcher& dispatcher, QObject* parent = nullptr);
    ~ControlServer() override;

    // Serves the local socket `name` (see ControlName.h). Fails when another program
    // already serves that name; a stale socket file of a program that ended is replaced.
    bool listenLocal(const QString& name, QString* error = nullptr);
    // Serves the local socket named after the device in use (localSocketName); after a
    // reconnect elsewhere it follows. True when it is served.
    bool followDevice(const QString& deviceName, QString* error = nullptr);
    // Serves the socket of the session's port from now on: at once while the session has
    // the unit (with `withoutUnit`, whenever it names a device), and again after every
    // reconnect, which may find the unit on another port. `failed` hears the port and why
    // its socket could not be served (none: a warning on the log). False when the socket of
    // the moment is not served.
    bool followSession(UnitSession& session,
                       std::function<void(const QString& port, const QString& why)> failed = {},
                       bool withoutUnit = false);
    void closeLocal();
    QString localName() const;
    bool listeningLocal() const;

    // Serves TCP on address:port (port 0: any free one). A non-loopback address needs a
    // non-empty token.
    bool listenTcp(const QHostAddress& address, quint16 port, const QByteArray& token, QString* error = nullptr);
    quint16 tcpPort() const;

    int maxClients = 16;
    int idleMs = 30000;

    int clients() const { return clients_; }

signals:
    // Connections turned away, closed for idling, refused tokens: one line each.
    void logged(const QString& line);

private:
    void adopt(QIODevice* socket, const QString& source, bool needsAuth);

    ControlDispatcher& dispatcher_;
    QLocalServer* local_ = nullptr;
    QTcpServer* tcp_ = nullptr;
    QByteArray token_;
    int clients_ = 0;
};

} // namespace qor::control
