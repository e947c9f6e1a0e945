/*
 * Implements the benchmark's network clients on the calling thread's Qt event loop. waitUntil()
 * runs short nested event loops until a condition holds; request() sends one HTTP/1.1 request per
 * connection and waits until the answer is complete by length, chunking or close; LineClient
 * writes a line and waits for a newline; EventClient parses an event stream, keeping head, chunk
 * and buffer state across readyRead calls, and stamps when its expected preset first appears.
 * statusOf, headerOf and dechunk are the shared parsing.
 */
#include "bench/WebClients.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <chrono>

namespace benchweb {

namespace {

// "HTTP/1.1 200 OK\r\n...": the status and the value of a header (lower-case name) of a head.
int statusOf(const QByteArray& head) { return head.split(' ').value(1).toInt(); }

// Each line keeps its carriage return, which trimmed() drops; the first matching line wins, so of
// several Set-Cookie headers only the first is returned, and an absent header gives an empty
// array.
QByteArray headerOf(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name) return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Takes the complete chunks of `raw` into `out`; `left` carries a chunk's rest across calls.
// True once the last (empty) chunk has come.
bool dechunk(QByteArray& raw, QByteArray& out, qint64& left)
{
    // `left` holds the state: above 0, data bytes still owed; -2, the CRLF after them; 0, a size
    // line next. For "5 CRLF hello CRLF 0 CRLF" it reads size 5, copies hello, drops the CRLF and
    // returns true at size 0; partial input returns false with the rest left in `raw`.
    for (;;) {
        if (left > 0) {
            const qint64 n = std::min<qint64>(left, raw.size());
            out += raw.left(n);
            raw.remove(0, n);
            left -= n;
            if (left > 0) return false;
            left = -2;  // the CRLF after the chunk's data
        }
        if (left == -2) {
            if (raw.size() < 2) return false;
            raw.remove(0, 2);
            left = 0;
        }
        const int eol = raw.indexOf("\r\n");
        if (eol < 0) return false;
        // The size is hex and anything after ';' is ignored, so "1a;x=y" gives 26; a trailer after
        // the last chunk stays in `raw`.
        left = raw.left(eol).split(';').value(0).trimmed().toLongLong(nullptr, 16);
        raw.remove(0, eol + 2);
        if (left == 0) return true;
    }
}

} // namespace

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool waitUntil(const std::function<bool()>& done, int ms, int stepMs)
{
    // Checked before each pass, so a condition already true returns at once; each pass runs a
    // fresh event loop for stepMs so socket signals are delivered meanwhile.
    const qint64 end = nowNs() + qint64(ms) * 1000000;
    while (!done()) {
        if (nowNs() > end) return false;
        QEventLoop loop;
        QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QByteArray Endpoint::host() const { return address.toString().toUtf8() + ':' + QByteArray::number(port); }
QByteArray Endpoint::origin() const { return "http://" + host(); }

HttpAnswer request(const Endpoint& to, const QByteArray& method, const QByteArray& path, const QByteArray& body,
                   const Session& session)
{
    // Connection: close lets the server's close mark the end of an answer that has neither a
    // length nor chunking.
    QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: " + to.host() + "\r\nConnection: close\r\n";
    if (method == "POST") {
        out += "Origin: " + to.origin() + "\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n";
        if (!session.csrf.isEmpty()) out += "X-CSRF-Token: " + session.csrf + "\r\n";
    }
    if (!session.cookie.isEmpty()) out += "Cookie: " + session.cookie + "\r\n";
    out += "\r\n" + body;

    QTcpSocket socket;
    QByteArray got;
    // The request goes out from the connected signal, and each readyRead appends to `got`.
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(out); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { got += socket.readAll(); });
    bool refused = false;  // no connection (the service not up yet): no answer will come
    // A close by the server after data also raises an error, but then `got` is not empty and the
    // answer stands.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] { refused = got.isEmpty(); });
    socket.connectToHost(to.address, to.port);
    HttpAnswer a;
    // Parses `got` from the start on each check, with a fresh rest and chunk state, so nothing
    // carries between calls; no complete head yet means not done.
    auto complete = [&] {
        if (refused) return true;
        const int headEnd = got.indexOf("\r\n\r\n");
        if (headEnd < 0) return false;
        const QByteArray head = got.left(headEnd);
        QByteArray rest = got.mid(headEnd + 4);
        a.status = statusOf(head);
        a.setCookie = headerOf(head, "set-cookie");
        a.raw = got.size();
        if (headerOf(head, "transfer-encoding").toLower() == "chunked") {
            qint64 left = 0;
            a.body.clear();
            return dechunk(rest, a.body, left);
        }
        a.body = rest;
        const QByteArray length = headerOf(head, "content-length");
        // With a length, done once that many body bytes came, e.g. Content-Length 12 needs 12;
        // without one, done when the socket has closed.
        return length.isEmpty() ? socket.state() == QAbstractSocket::UnconnectedState : rest.size() >= length.toLongLong();
    };
    // A time-out or a refused connection gives a default answer, status 0.
    if (!waitUntil(complete, 30000) || refused) return {};
    return a;
}

Session openSession(const Endpoint& to)
{
    const HttpAnswer a = request(to, "GET", "/api/session");
    Session s;
    s.csrf = QJsonDocument::fromJson(a.body).object().value(QStringLiteral("csrf")).toString().toUtf8();
    // Only the name=value before the first ';' is kept, e.g. "qor_session=abc; Path=/" gives
    // "qor_session=abc"; a body that is not JSON leaves csrf empty.
    s.cookie = a.setCookie.split(';').value(0);
    return s;
}

LineClient::LineClient(const Endpoint& to)
{
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { got_ += socket_.readAll(); });
    socket_.connectToHost(to.address, to.port);
}

bool LineClient::waitConnected()
{
    return waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; }, 5000);
}

QByteArray LineClient::ask(const QByteArray& line)
{
    // Clearing first drops leftover bytes, so only an answer arriving after this write can end the
    // wait; the returned line omits the newline.
    got_.clear();
    socket_.write(line);
    if (!waitUntil([this] { return got_.contains('\n'); }, 30000)) return {};
    return got_.left(got_.indexOf('\n'));
}

EventClient::EventClient(const Endpoint& to, const QHostAddress& from)
{
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { read(); });
    QObject::connect(&socket_, &QTcpSocket::connected, [this, to] {
        socket_.write("GET /api/events HTTP/1.1\r\nHost: " + to.host() + "\r\nOrigin: " + to.origin() +
                      "\r\nAccept: text/event-stream\r\n\r\n");
    });
    // Binding before connecting makes the connection come from `from`; the request has no
    // Connection: close, as the stream stays open.
    socket_.bind(from);
    socket_.connectToHost(to.address, to.port);
}

void EventClient::expect(const QString& unit, const QString& presetNumber)
{
    expectUnit_ = unit;
    expectPreset_ = presetNumber;
    // Zeroing lets the next matching event stamp the time afresh.
    seenNs_ = 0;
}

void EventClient::read()
{
    pending_ += socket_.readAll();
    // The head is parsed once; until its blank line has come nothing else is done and the bytes
    // wait in pending_.
    if (!headDone_) {
        const int headEnd = pending_.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QByteArray head = pending_.left(headEnd);
        status_ = statusOf(head);
        chunked_ = headerOf(head, "transfer-encoding").toLower() == "chunked";
        pending_.remove(0, headEnd + 4);
        headDone_ = true;
    }
    if (chunked_) {
        // chunkLeft_ carries a chunk's remainder across reads; incomplete chunk bytes stay in
        // pending_ for the next call.
        dechunk(pending_, buffer_, chunkLeft_);
    } else {
        buffer_ += pending_;
        pending_.clear();
    }
    // Events end with an empty line; each line "field: value".
    for (int end; (end = buffer_.indexOf("\n\n")) >= 0;) {
        QByteArray name, data;
        // Data lines of one event are joined with no separator; other fields are ignored.
        for (const QByteArray& line : buffer_.left(end).split('\n')) {
            if (line.startsWith("event:")) name = line.mid(6).trimmed();
            else if (line.startsWith("data:")) data += line.mid(5).trimmed();
        }
        // The event is removed before it is handled, so buffer_ holds only events not yet read.
        buffer_.remove(0, end + 2);
        event(name, data);
    }
}

void EventClient::event(const QByteArray& name, const QByteArray& data)
{
    // Only unit events count; units_ is a set, so repeated events for one unit count it once.
    if (name != "unit") return;
    const QJsonObject state = QJsonDocument::fromJson(data).object();
    const QString unit = state.value(QStringLiteral("unit")).toString();
    units_.insert(unit);
    const QString number = state.value(QStringLiteral("preset")).toObject().value(QStringLiteral("number")).toString();
    // Stamped with the time of reading, only the first time after expect() and only when an
    // expectation is set.
    if (!seenNs_ && !expectUnit_.isEmpty() && unit == expectUnit_ && number == expectPreset_) seenNs_ = nowNs();
}

} // namespace benchweb
