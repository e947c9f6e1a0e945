#pragma once
// The listeners of the control protocol: the local socket (open to this user only) and,
// for `qorctl serve --listen`, TCP. Each client sends one request at a time; each line goes
// to the dispatcher, whose answer goes back to the client that asked.
//
// TCP binds loopback addresses only, unless a token is set: then every client must send
// "AUTH <token>" first. A connection whose first line is not a request of this protocol (an
// HTTP request, garbage) is closed unread. Lines, reads and unread answers are capped, idle
// and silent clients are closed, and clients beyond the limits are turned away, so neither a
// flood nor a hoard of connections costs the unit or the program anything.
//
// A local client that sends WATCH becomes a watcher: it gets `watchState()` at once, every
// line given to publish(), and a "PING" every `watchPingMs`; it sends nothing more (if it
// does, it is closed). Watchers that do not read are closed like any client.
#include "control/ControlDispatcher.h"
#include "control/GuessDelay.h"
#include "control/RequestSink.h"
#include "control/TokenTable.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QIODevice;
class UnitSession;
class QLocalServer;
class QLocalSocket;
class QTcpServer;
class QTimer;

namespace qor::control {

// "HOST:PORT" (HOST a numeric address or "localhost"; "[::1]:PORT" for IPv6). False with a
// reason for anything else.
bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error);

class ControlServer : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(RequestSink& dispatcher, QObject* parent = nullptr);
    ~ControlServer() override;

    // Serves the local socket at `path` (see ControlName.h). Fails when another program
    // already serves it, and when something not ours stands there (a file, a link, a
    // socket of another user: left as it is, the reason says whose); a stale socket file
    // of ours is replaced. Clients of other users are refused and logged.
    bool listenLocal(const QString& path, QString* error = nullptr);
    // Serves the local socket named after the device in use (localSocketPath); after a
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
    // The same with named tokens, each with its role: a client has the role of the token it
    // gave in AUTH; a viewer may ask STATUS only (RECALL is answered ERR and sends nothing).
    // Without tokens every client is an operator.
    bool listenTcpWithTokens(const QHostAddress& address, quint16 port, const TokenTable& tokens,
                             QString* error = nullptr);
    // A request refused (a wrong token, none, or a role that may not): what it asked, who,
    // and why, for the audit log. The refusal itself is answered as before.
    std::function<void(const Request& request, const Origin& origin, const QString& why)> refused;
    quint16 tcpPort() const;

    // Clients that sent a valid first request, on TCP (also per remote address) and on the
    // local socket. Beyond these a client is answered "busy" and closed.
    int maxClients = 16;
    int maxPerAddress = 8;
    int maxLocalClients = 16;
    // Connections that have not yet sent a valid first request (AUTH where a token is set),
    // per listener: a newer one closes the oldest, so idle connections cannot lock out a
    // client that speaks at once. Each gets `firstRequestMs` to speak.
    int maxPending = 8;
    int firstRequestMs = 5000;
    // No complete valid request for this long (empty and invalid lines do not count): closed.
    int idleMs = 30000;
    // More invalid lines in a row than this (a script gone astray, a flood of empty lines): closed.
    int maxInvalidLines = 16;
    // Answers a client has not read beyond this: it is closed (it does not read them).
    int maxSendQueue = 4096;
    // Bytes taken from a client before its current request is answered; the rest waits in
    // the system's buffers, which slow the client down.
    int readBufferBytes = 4096;
    // A wrong token is answered after a delay that doubles with each failure from the same
    // address (up to the maximum), one answer per delay however many connections guess at
    // once; a minute without failures forgets them.
    int authDelayMs = 250;
    int authDelayMaxMs = 8000;

    // RECALL and STATUS may name the unit (a service's TCP listener; see UnitRouter).
    bool namedRequests = false;

    // Connections open now, whatever their state.
    int clients() const;

    // The watchers' first line ("EVENT <json>\n"); unset: WATCH is answered not supported.
    std::function<QByteArray()> watchState;
    // Sends `line` (with its "\n") to every watcher.
    void publish(const QByteArray& line);
    int watchers() const;
    int watchPingMs = 5000;

signals:
    // Connections turned away or closed, refused tokens, dropped requests: one line each.
    void logged(const QString& line);

private:
    struct Client;
    enum class Pool { Local, Tcp };
    void adopt(QIODevice* socket, const QString& source, const QString& address, const QString& peer, Pool pool,
               bool needsAuth);
    void take(const std::shared_ptr<Client>& client);
    bool line(const std::shared_ptr<Client>& client, const QByteArray& line);
    bool admit(const std::shared_ptr<Client>& client);
    void watch(const std::shared_ptr<Client>& client);
    // True when the request now waits for its answer; false to go on taking lines.
    bool submit(const std::shared_ptr<Client>& client, const Request& r);
    void answer(const std::shared_ptr<Client>& client, const QByteArray& text);
    void close(const std::shared_ptr<Client>& client, const QString& why, bool now = false);
    void wrongToken(const std::shared_ptr<Client>& client);
    int count(Pool pool, bool established, const QString& address = {}) const;
    // Whether the local client runs as this program's user; if not, it is told, closed and logged.
    bool fromThisUser(QLocalSocket* socket);

    RequestSink& dispatcher_;
    QLocalServer* local_ = nullptr;
    QTcpServer* tcp_ = nullptr;
    TokenTable tokens_;
    std::vector<std::shared_ptr<Client>> clients_;
    GuessDelay guesses_;
    QTimer* ping_ = nullptr;
};

} // namespace qor::control
