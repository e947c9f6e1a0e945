#pragma once
// The bytes the server sends: responses with the headers every response carries, the
// server's own refusals, and server-sent events.
#include "web/HttpExchange.h"

#include <QByteArray>

namespace qor::web {

// "Not Found" for 404; "Status" for a code without a phrase of its own.
QByteArray reasonPhrase(int status);

// The whole response: status line, Content-Type, Content-Length (none, and no body, for 1xx,
// 204 and 304), the fixed headers, the response's own headers and Connection. Headers the
// server owns (lengths, codings, Connection, the fixed ones, any CORS header) and headers
// that are no token or hold a line break are left out.
QByteArray responseBytes(const HttpResponse& response, bool keepAlive);

// A refusal of the server itself: `{"error":"<reason>"}`, then the connection closes.
QByteArray refusalBytes(int status, const QByteArray& reason);

// The head of a server-sent event stream: 200, text/event-stream, the fixed headers, no
// length (the stream ends when the connection does).
QByteArray eventStreamHead();

// "event: NAME\ndata: ...\n\n"; a line break in the data starts another data line, which the
// reader joins back with "\n". Empty for an event name that is no token.
QByteArray eventBytes(const QByteArray& event, const QByteArray& data);

} // namespace qor::web
