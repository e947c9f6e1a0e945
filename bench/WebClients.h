#pragma once
// The clients bench_web drives `qorctl serve --http` with, all on this thread's event loop so
// that every arrival is stamped as it is read: one-off HTTP requests, a line client of the TCP
// protocol, and event-stream readers standing in for open pages.
#include <QByteArray>
#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QTcpSocket>

#include <functional>

namespace benchweb {

// A steady clock in ns, shared with the simulators' threads.
qint64 nowNs();

// Runs the event loop until `done` holds (checked every `stepMs`) or `ms` have passed.
bool waitUntil(const std::function<bool()>& done, int ms, int stepMs = 1);

struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
    QByteArray host() const;    // "127.0.0.1:8080", the Host header
    QByteArray origin() const;  // "http://127.0.0.1:8080", the page's own origin
};

// What a change needs from the page's session: the CSRF token and the cookie, when the
// service gave them.
struct Session {
    QByteArray csrf;
    QByteArray cookie;  // "qor_session=..."
};

struct HttpAnswer {
    int status = 0;  // 0: no answer
    QByteArray body;
    QByteArray setCookie;
    qint64 raw = 0;  // bytes on the wire, head included
};

// One request on a connection of its own, answered within 30 s or status 0. A POST is sent as
// the page sends it: its Origin, JSON, the session's CSRF token and cookie.
HttpAnswer request(const Endpoint& to, const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                   const Session& session = {});
// GET /api/session: the page's CSRF token (and cookie) for its changes.
Session openSession(const Endpoint& to);

// A client of the TCP line protocol.
class LineClient {
public:
    explicit LineClient(const Endpoint& to);
    bool waitConnected();
    // Sends one line and waits (up to 30 s) for the answer line; empty when none came.
    QByteArray ask(const QByteArray& line);

private:
    QTcpSocket socket_;
    QByteArray got_;
};

// An open page's event stream (GET /api/events) from its own address: which units it has had
// a `unit` event for, and when it first saw the preset it is told to expect.
class EventClient {
public:
    EventClient(const Endpoint& to, const QHostAddress& from);
    int units() const { return int(units_.size()); }
    bool open() const { return socket_.state() == QAbstractSocket::ConnectedState && status_ == 200; }
    void expect(const QString& unit, const QString& presetNumber);
    qint64 seenNs() const { return seenNs_; }

private:
    void read();
    void event(const QByteArray& name, const QByteArray& data);

    QTcpSocket socket_;
    QByteArray buffer_;  // after the head: the stream, de-chunked when it is chunked
    QByteArray pending_;  // chunked: raw bytes not yet de-chunked
    bool headDone_ = false, chunked_ = false;
    qint64 chunkLeft_ = 0;
    int status_ = 0;
    QSet<QString> units_;
    QString expectUnit_, expectPreset_;
    qint64 seenNs_ = 0;
};

} // namespace benchweb
