/*
 * Serialises responses as HTTP/1.1 bytes: the status line, the length, the fixed headers, the
 * caller's headers filtered against the server's own, and a closing Connection header. Refusals
 * reuse `responseBytes` with a JSON error body and always close. Event streams get a head without
 * a length, and each event is framed in text/event-stream lines.
 */
#include "web/HttpResponseText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

namespace qor::web {

namespace {

const char kFixedHeaders[] =
    "Content-Security-Policy: default-src 'self'; frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n";

bool isToken(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = uchar(ch);
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c && std::strchr("!#$%&'*+-.^_`|~", c));
    });
}

// Lowered first, so "Content-Length" and "CONTENT-LENGTH" are both dropped, along with any
// "access-control-" header.
bool serverOwned(const QByteArray& name)
{
    const QByteArray n = name.toLower();
    static const char* const owned[] = {"content-length",  "content-type",           "transfer-encoding",
                                        "connection",      "keep-alive",             "content-security-policy",
                                        "x-content-type-options", "referrer-policy", "cache-control", "upgrade"};
    return n.startsWith("access-control-") || std::any_of(std::begin(owned), std::end(owned), [&](const char* o) { return n == o; });
}

// A CR, LF or NUL in a value could end the header early or start another one.
bool oneLine(const QByteArray& value)
{
    return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

} // namespace

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

QByteArray responseBytes(const HttpResponse& response, bool keepAlive)
{
    // A status outside 100..999 becomes 500, so the status line always carries three digits.
    const int status = response.status >= 100 && response.status <= 999 ? response.status : 500;
    // 1xx, 204 and 304 get no Content-Type, no Content-Length and no body, even when
    // `response.body` is set.
    const bool bodyless = status < 200 || status == 204 || status == 304;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!bodyless) {
        // An empty content type, or one containing a line break, is left out; the length is still
        // sent.
        if (!response.contentType.isEmpty() && oneLine(response.contentType))
            out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    out += kFixedHeaders;
    for (const auto& [name, value] : response.headers)
        if (isToken(name) && oneLine(value) && !serverOwned(name)) out += name + ": " + value + "\r\n";
    // Connection always comes last, and its extra CRLF ends the head.
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!bodyless) out += response.body;
    return out;
}

QByteArray refusalBytes(int status, const QByteArray& reason)
{
    HttpResponse r;
    r.status = status;
    // `QJsonDocument` escapes quotes and control characters in the reason, so the body stays valid
    // JSON.
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), QString::fromUtf8(reason)}}).toJson(QJsonDocument::Compact);
    // Refusals always carry Connection: close.
    return responseBytes(r, false);
}

QByteArray eventStreamHead()
{
    // X-Accel-Buffering: a reverse proxy in front passes each event on at once.
    return QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n") + kFixedHeaders
           + "X-Accel-Buffering: no\r\nConnection: close\r\n\r\n";
}

QByteArray eventBytes(const QByteArray& event, const QByteArray& data)
{
    if (!isToken(event)) return {};
    QByteArray out = "event: " + event + "\n";
    QByteArray text = data;
    // CRLF is replaced first so it counts as one break, not two; a lone CR then becomes a break
    // too.
    text.replace("\r\n", "\n").replace('\r', '\n');
    // "a\nb" gives "data: a\ndata: b\n"; empty data still gives one "data: " line, because
    // splitting an empty array yields one empty element.
    for (const QByteArray& line : text.split('\n')) out += "data: " + line + "\n";
    return out + "\n";
}

} // namespace qor::web
