// How the control listeners treat each client: the first line decides whether it speaks this
// protocol (and has the token), its lines are taken one request at a time within bounds, and
// it is closed when it is silent, idle, floods, hoards or does not read its answers.
#include "control/ControlServer.h"

#include "control/ControlClock.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qor::control {

struct ControlServer::Client {
    QPointer<QIODevice> socket;
    QString source;
    QString address;   // the remote address (TCP), for the per-address limits
    QString peer;      // the remote address and port (TCP); empty for the local socket
    QString who;       // the local user, or the name of the token the client gave
    Role role = Role::Operator;  // where tokens are set: the role of the client's token
    Pool pool = Pool::Tcp;
    bool needsAuth = false;
    bool established = false;  // sent a valid first request (the right AUTH where a token is set)
    bool waiting = false;      // a request of this client is with the dispatcher
    bool closing = false;
    bool refused = false;      // a wrong token, answered later: still counts as waiting to speak
    bool watching = false;     // sent WATCH: gets the events, sends nothing more
    int invalidInARow = 0;
    QByteArray buffer;         // received, not yet taken: at most one incomplete line
    QTimer* timer = nullptr;   // first-request deadline, then the idle limit
    qint64 since = 0;
};

namespace {

qint64 toWrite(QIODevice* s)
{
    return s ? s->bytesToWrite() : 0;
}

// The client closed its sending side (or all of it): what it asked can no longer be answered.
bool peerClosed(QIODevice* s)
{
    qintptr fd = -1;
    if (auto* l = qobject_cast<QLocalSocket*>(s)) {
        if (l->state() != QLocalSocket::ConnectedState) return true;
        fd = l->socketDescriptor();
    } else if (auto* t = qobject_cast<QAbstractSocket*>(s)) {
        if (t->state() != QAbstractSocket::ConnectedState) return true;
        fd = t->socketDescriptor();
    }
    if (fd < 0) return true;
    char c;
    return ::recv(int(fd), &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// The user this program runs as, as local requests name their sender.
QString localUserName()
{
    static const QString name = [] {
        const passwd* pw = ::getpwuid(::geteuid());
        return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    }();
    return name;
}

} // namespace

int ControlServer::clients() const
{
    return int(clients_.size());
}

int ControlServer::count(Pool pool, bool established, const QString& address) const
{
    return int(std::count_if(clients_.begin(), clients_.end(), [&](const std::shared_ptr<Client>& c) {
        return c->pool == pool && c->established == established && !c->closing
            && (address.isEmpty() || c->address == address);
    }));
}

void ControlServer::adopt(QIODevice* socket, const QString& source, const QString& address, const QString& peer,
                          Pool pool, bool needsAuth)
{
    socket->setParent(this);
    if (auto* l = qobject_cast<QLocalSocket*>(socket)) l->setReadBufferSize(readBufferBytes);
    else if (auto* t = qobject_cast<QAbstractSocket*>(socket)) t->setReadBufferSize(readBufferBytes);

    // Room for the newcomer: the oldest connection still silent goes.
    if (count(pool, false) >= maxPending) {
        std::shared_ptr<Client> oldest;
        for (const auto& c : clients_)
            if (c->pool == pool && !c->established && !c->closing && (!oldest || c->since < oldest->since))
                oldest = c;
        if (oldest)
            close(oldest, QStringLiteral("closed: no request yet, and a newer connection came"), true);
    }

    auto client = std::make_shared<Client>();
    client->socket = socket;
    client->source = source;
    client->address = address;
    client->peer = peer;
    client->who = pool == Pool::Local ? localUserName() : QString();
    client->pool = pool;
    client->needsAuth = needsAuth;
    client->since = nowMs();
    client->timer = new QTimer(socket);
    client->timer->setSingleShot(true);
    clients_.push_back(client);

    std::weak_ptr<Client> weak = client;
    connect(client->timer, &QTimer::timeout, this, [this, weak] {
        auto c = weak.lock();
        if (!c || c->waiting) return;  // the answer is on its way; the wait is not the client's
        close(c, c->established ? QStringLiteral("closed: idle") : QStringLiteral("closed: no request in time"));
    });
    connect(socket, SIGNAL(disconnected()), socket, SLOT(deleteLater()));
    connect(socket, &QObject::destroyed, this, [this, weak] {
        clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                      [&](const std::shared_ptr<Client>& c) { return c == weak.lock() || !c->socket; }),
                       clients_.end());
    });
    connect(socket, &QIODevice::readyRead, this, [this, weak] {
        if (auto c = weak.lock()) take(c);
    });
    client->timer->start(firstRequestMs);
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, socket, [this, weak] {
            if (auto c = weak.lock()) take(c);
        });
}

namespace {

// A line longer than the protocol allows anywhere in `buffer` (the last one may be incomplete).
bool overlongLine(const QByteArray& buffer)
{
    qsizetype from = 0;
    while (from <= buffer.size()) {
        qsizetype nl = buffer.indexOf('\n', from);
        const qsizetype end = nl < 0 ? buffer.size() : nl;
        if (end - from > MaxLineBytes + 1) return true;  // +1: a "\r" before the "\n"
        if (nl < 0) return false;
        from = nl + 1;
    }
    return false;
}

} // namespace

void ControlServer::take(const std::shared_ptr<Client>& client)
{
    for (;;) {
        QIODevice* s = client->socket.data();
        if (!s || !s->isOpen() || client->closing || client->refused) return;
        // Taken up to a bound, also while a request runs; the rest waits in the system's
        // buffers, which slow the client down.
        bool read = false;
        if (client->buffer.size() < readBufferBytes) {
            const QByteArray more = s->read(readBufferBytes - client->buffer.size());
            read = !more.isEmpty();
            client->buffer += more;
        }
        if (client->watching && !client->buffer.isEmpty()) {
            close(client, QStringLiteral("closed: a watching connection sent a request"), true);
            return;
        }
        if (overlongLine(client->buffer)) {
            // Not a client of this protocol: what it asked and has not had is dropped.
            answer(client, errAnswer(QStringLiteral("line too long")));
            close(client, QStringLiteral("closed: line too long"));
            return;
        }
        bool took = false;
        while (!client->waiting && !client->closing) {
            const qsizetype nl = client->buffer.indexOf('\n');
            if (nl < 0) break;
            const QByteArray text = client->buffer.left(nl);
            client->buffer.remove(0, nl + 1);
            took = true;
            if (!line(client, text)) return;
        }
        if (!read && !took) return;
    }
}

bool ControlServer::line(const std::shared_ptr<Client>& client, const QByteArray& text)
{
    const Request r = parseRequest(text, namedRequests);
    if (!client->established) {
        if (client->needsAuth) {
            const NamedToken* named = r.kind == Request::Auth ? tokens_.find(r.token) : nullptr;
            if (named) {
                guesses_.forget(client->address);
                client->who = named->name;
                client->role = named->role;
                if (!admit(client)) return false;
                answer(client, okAnswer());
                return !client->closing;
            }
            const Origin origin{client->source, QStringLiteral("tcp"), {}, client->peer};
            if (r.kind == Request::Auth) {
                if (refused) refused(r, origin, QStringLiteral("wrong token"));
                wrongToken(client);
                return false;
            }
            if (refused) refused(r, origin, QStringLiteral("no AUTH first"));
            emit logged(QStringLiteral("%1 refused: no valid AUTH").arg(client->source));
            answer(client, errAnswer(QStringLiteral("not authorised: send AUTH <token> first")));
            close(client, {});
            return false;
        }
        if (r.kind == Request::Invalid) {
            // Not this protocol (an HTTP request a web page made, garbage): nothing of it runs.
            emit logged(QStringLiteral("%1 closed: the first line is not a request (%2)").arg(client->source, r.error));
            answer(client, errAnswer(r.error));
            close(client, {});
            return false;
        }
        if (!admit(client)) return false;
    }
    if (r.kind == Request::Auth) {
        answer(client, errAnswer(client->needsAuth ? QStringLiteral("already authorised") : QStringLiteral("no token is needed here")));
        return !client->closing;
    }
    if (r.kind == Request::Invalid) {
        // Refused here: nothing of it reaches the unit; it does not keep the client alive.
        answer(client, errAnswer(r.error));
        if (++client->invalidInARow > maxInvalidLines) {
            close(client, QStringLiteral("closed: %1 invalid lines in a row").arg(client->invalidInARow));
            return false;
        }
        return !client->closing;
    }
    if (localOnly(r.kind) && client->pool != Pool::Local) {
        // What the program holds is shown to programs of this user only.
        answer(client, errAnswer(QStringLiteral("%1 is served on the local socket only")
                                     .arg(QString::fromLatin1(requestLine(r.kind).trimmed()))));
        if (++client->invalidInARow > maxInvalidLines) {
            close(client, QStringLiteral("closed: %1 invalid lines in a row").arg(client->invalidInARow));
            return false;
        }
        return !client->closing;
    }
    client->invalidInARow = 0;
    if (r.kind == Request::Watch) {
        watch(client);
        return false;
    }
    return submit(client, r);
}

bool ControlServer::submit(const std::shared_ptr<Client>& client, const Request& r)
{
    client->timer->start(idleMs);
    const Origin origin{client->source, client->pool == Pool::Local ? QStringLiteral("socket") : QStringLiteral("tcp"),
                        client->who, client->peer};
    if (r.kind == Request::Recall && client->role < Role::Operator) {
        // Refused here: nothing of it reaches the unit.
        const QString why = QStringLiteral("recall is not allowed for role %1").arg(roleName(client->role));
        emit logged(QStringLiteral("%1 (%2) refused: %3").arg(client->source, client->who, why));
        if (refused) refused(r, origin, why);
        answer(client, errAnswer(why));
        return !client->closing;
    }
    client->waiting = true;
    std::weak_ptr<Client> weak = client;
    dispatcher_.submitWithProgress(
        r, origin,
        [this, weak](const QByteArray& text) {
            auto c = weak.lock();
            if (!c) return;
            c->waiting = false;
            if (!c->socket || c->closing) return;
            answer(c, text);
            // Out now: an answer given as the program ends must not die in its buffer.
            if (auto* l = qobject_cast<QLocalSocket*>(c->socket.data())) l->flush();
            else if (auto* t = qobject_cast<QAbstractSocket*>(c->socket.data())) t->flush();
            c->timer->start(idleMs);
            // Lines that came meanwhile.
            QTimer::singleShot(0, c->socket.data(), [this, weak] {
                if (auto again = weak.lock()) take(again);
            });
        },
        [weak] {
            auto c = weak.lock();
            return c && c->socket && !c->closing && !peerClosed(c->socket.data());
        },
        [this, weak](const QByteArray& text) {
            // Progress while the request runs: out at once, the request runs in waits.
            auto c = weak.lock();
            if (!c || !c->socket || c->closing) return;
            answer(c, text);
            if (auto* l = qobject_cast<QLocalSocket*>(c->socket.data())) l->flush();
        });
    return true;
}

bool ControlServer::admit(const std::shared_ptr<Client>& client)
{
    const bool local = client->pool == Pool::Local;
    const int limit = local ? maxLocalClients : maxClients;
    QString full;
    if (count(client->pool, true) >= limit)
        full = QStringLiteral("%1 clients already").arg(limit);
    else if (!local && count(client->pool, true, client->address) >= maxPerAddress)
        full = QStringLiteral("%1 clients from %2 already").arg(maxPerAddress).arg(client->address);
    if (!full.isEmpty()) {
        emit logged(QStringLiteral("%1 turned away: %2").arg(client->source, full));
        answer(client, errAnswer(QStringLiteral("busy: too many clients")));
        close(client, {});
        return false;
    }
    client->established = true;
    client->timer->start(idleMs);
    return true;
}

void ControlServer::answer(const std::shared_ptr<Client>& client, const QByteArray& text)
{
    QIODevice* s = client->socket.data();
    if (!s || client->closing) return;
    // Only what is left unread before this answer counts: an answer may be long (a
    // backup's document), a client that reads takes it whole.
    if (toWrite(s) > maxSendQueue) {
        close(client, QStringLiteral("closed: it does not read its answers"), true);
        return;
    }
    s->write(text);
}

void ControlServer::wrongToken(const std::shared_ptr<Client>& client)
{
    guesses_.firstMs = authDelayMs;
    guesses_.maxMs = authDelayMaxMs;
    int count = 0;
    // One answer per delay from an address, however many connections guess at once.
    const qint64 wait = guesses_.failed(client->address, nowMs(), &count);
    emit logged(QStringLiteral("%1 refused: wrong token (failure %2 from %3; answered after %4 ms)")
                    .arg(client->source).arg(count).arg(client->address).arg(wait));
    // Takes no more lines; stays among those waiting to speak, so guessers cannot pile up.
    client->refused = true;
    client->timer->stop();
    std::weak_ptr<Client> weak = client;
    QTimer::singleShot(int(wait), this, [this, weak] {
        auto c = weak.lock();
        if (!c || !c->socket || c->closing) return;
        answer(c, errAnswer(QStringLiteral("not authorised: wrong token")));
        close(c, {});
    });
}

void ControlServer::close(const std::shared_ptr<Client>& client, const QString& why, bool now)
{
    if (client->closing) return;
    client->closing = true;
    if (!why.isEmpty()) emit logged(QStringLiteral("%1 %2").arg(client->source, why));
    QIODevice* s = client->socket.data();
    if (!s) return;
    client->timer->stop();
    auto* l = qobject_cast<QLocalSocket*>(s);
    auto* t = qobject_cast<QAbstractSocket*>(s);
    if (now) {
        if (l) l->abort();
        else if (t) t->abort();
        s->deleteLater();
        return;
    }
    if (l) l->disconnectFromServer();
    else if (t) t->disconnectFromHost();
    // The last answer goes out if the client reads it; one that does not read is cut off.
    QPointer<QIODevice> guard(s);
    QTimer::singleShot(1000, this, [guard] {
        if (!guard) return;
        if (auto* ls = qobject_cast<QLocalSocket*>(guard.data())) ls->abort();
        else if (auto* ts = qobject_cast<QAbstractSocket*>(guard.data())) ts->abort();
        guard->deleteLater();
    });
}

} // namespace qor::control

namespace qor::control {

void ControlServer::watch(const std::shared_ptr<Client>& client)
{
    if (!watchState) {
        answer(client, errAnswer(QStringLiteral("watch is not supported here")));
        return;
    }
    // A subscription from now on: never idle, never asked anything again.
    client->watching = true;
    client->timer->stop();
    client->buffer.clear();
    answer(client, okAnswer());
    answer(client, watchState());
    if (!ping_) {
        ping_ = new QTimer(this);
        connect(ping_, &QTimer::timeout, this, [this] {
            if (watchers() == 0) ping_->stop();
            else publish(PingLine.toByteArray() + '\n');
        });
    }
    if (!ping_->isActive()) ping_->start(watchPingMs);
}

void ControlServer::publish(const QByteArray& line)
{
    // A copy: a watcher closed on the way leaves the list.
    const auto all = clients_;
    for (const auto& c : all)
        if (c->watching && !c->closing) answer(c, line);
}

int ControlServer::watchers() const
{
    return int(std::count_if(clients_.begin(), clients_.end(),
                             [](const std::shared_ptr<Client>& c) { return c->watching && !c->closing; }));
}

} // namespace qor::control
