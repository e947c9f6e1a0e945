#pragma once
// The boundary between the HTTP server (HttpServer: connections, parsing, limits, TLS) and
// the application on it (WebApi: routes, roles, sessions, push). The server hands over each
// complete, checked request once; the application answers through the exchange, at once or
// later, with one response or an event stream.
#include <QByteArray>
#include <QHostAddress>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qor::web {

struct HttpRequest {
    QByteArray method;  // "GET", "POST", ...
    QByteArray path;    // "/api/units", decoded of nothing; no query
    QByteArray query;   // after '?', raw; empty when none
    // Header names lower-case, values trimmed, in the order received.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;
    quint16 peerPort = 0;
    bool tls = false;

    // The value of the first header of that (lower-case) name; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // "10.0.4.7:51544" ("[::1]:51544" for IPv6).
    QString peerText() const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    // Extra headers (Set-Cookie, Content-Disposition, Retry-After, WWW-Authenticate). The
    // server adds the fixed ones to every response: Content-Security-Policy "default-src
    // 'self'; frame-ancestors 'none'", X-Content-Type-Options nosniff, Referrer-Policy
    // no-referrer, Cache-Control no-store, and never a CORS header.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

// One request's answering side. Calls after the connection has gone do nothing.
class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    // The one response; the connection then serves its next request or closes.
    virtual void respond(const HttpResponse& response) = 0;
    // Turns the exchange into a server-sent event stream (200, text/event-stream); false
    // when the connection has gone.
    virtual bool openEvents() = 0;
    // "event: <event>\ndata: <data>\n\n" (data one line). False when the stream is gone or
    // its reader fell so far behind that it was closed.
    virtual bool pushEvent(const QByteArray& event, const QByteArray& data) = 0;
    virtual bool alive() const = 0;
    virtual void close() = 0;
    // Called once when the connection goes (client closed, cap, server ending), or when it
    // moves on to its next request (this exchange has ended then too); at once if it has already.
    virtual void onClosed(std::function<void()> closed) = 0;
};

using HttpHandler = std::function<void(const HttpRequest& request, std::shared_ptr<HttpExchange> exchange)>;

} // namespace qor::web
