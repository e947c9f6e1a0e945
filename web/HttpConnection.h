#pragma once
// One client connection of the HTTP server: reads one request at a time within the caps and
// time-outs, hands each complete request to the handler once, writes its response, then
// reads the next (pipelined bytes wait meanwhile); or carries a server-sent event stream.
// Its refusals answer with Connection: close and close once written.
#include "web/HttpExchange.h"
#include "web/HttpRequestReader.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTcpSocket;
class QTimer;

namespace qor::web {

class HttpServer;

class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(HttpServer& server, QTcpSocket* socket, const QHostAddress& peer, quint16 peerPort, bool tls);
    ~HttpConnection() override;

    const QHostAddress& peer() const { return peer_; }
    // Response and event bytes not yet taken by the client.
    qint64 queued() const;
    // Ends it now (server closing); onClosed is called.
    void abort();
    // Waiting for a request with nothing of one read yet (new, or kept alive between
    // requests): closing it costs the client nothing but a new connection. Since when, in ms
    // of the server's clock.
    bool idle() const { return state_ == State::Idle; }
    qint64 idleSince() const { return idleSince_; }

    // What an exchange does, for the request `seq`; calls for an earlier request do nothing.
    void respond(quint64 seq, const HttpResponse& response);
    bool openEvents(quint64 seq);
    bool pushEvent(quint64 seq, const QByteArray& event, const QByteArray& data);
    bool alive(quint64 seq) const;
    void close(quint64 seq);
    void onClosed(quint64 seq, std::function<void()> closed);

signals:
    // Once, when the connection has gone.
    void finished();

private:
    enum class State { Handshake, Idle, Head, Body, Handling, Writing, Events, Closing, Closed };
    void enter(State state, int deadlineMs);
    void readMore();
    void headDone();
    void dispatch();
    // Answers, then closes; `request`: one was begun, and its refusal is reported as such.
    void refuse(int status, const QByteArray& reason, bool request = true);
    void written();
    void timedOut();
    void finish();

    HttpServer& server_;
    QTcpSocket* socket_;
    QTimer* timer_;
    HttpRequestReader reader_;
    QHostAddress peer_;
    quint16 peerPort_;
    bool tls_;
    State state_ = State::Idle;
    quint64 seq_ = 0;
    bool keepAlive_ = true;
    bool headRequest_ = false;
    qint64 ignored_ = 0;
    qint64 idleSince_ = 0;
    std::function<void()> closed_;
};

} // namespace qor::web
