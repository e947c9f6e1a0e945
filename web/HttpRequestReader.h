#pragma once
// Reads one HTTP/1.0 or HTTP/1.1 request from bytes as they come, without a socket. Strict:
// CRLF line ends, single spaces in the request line, an origin-form target ("/path?query"),
// token header names, no folded lines, no control characters; a body only by Content-Length
// (no transfer codings). Every cap is enforced at the byte that exceeds it, so the reader
// never holds more than the caps allow, and a request that breaks a rule is refused with
// its status and a one-line reason before the rest of it is read.
#include "web/HttpExchange.h"

#include <QByteArray>
#include <QByteArrayView>

namespace qor::web {

struct HttpLimits {
    int maxRequestLine = 2048;  // the request line, without its CRLF: beyond it 414
    int maxHeaderBytes = 8192;  // everything after the request line, the blank line included: beyond it 431
    int maxHeaderLines = 64;    // header lines: beyond them 431
    int maxBody = 16384;        // Content-Length: beyond it 413, refused before the body is read
};

class HttpRequestReader {
public:
    enum class Status { NeedMore, Complete, Error };

    explicit HttpRequestReader(const HttpLimits& limits = {});

    // Takes bytes up to the end of the request, or up to the byte that broke a rule, and
    // returns how many it took; the rest belongs to what follows (the next request of a
    // keep-alive connection). Takes nothing once complete or failed.
    qsizetype feed(QByteArrayView bytes);

    Status status() const { return status_; }
    // A byte of this request came (leading blank lines included).
    bool started() const { return started_; }
    // The head is complete and valid; the body (if any) follows.
    bool headComplete() const { return headDone_; }
    // The most bytes feed could take now; 0 once complete or failed.
    qsizetype wanted() const;
    // Bytes held now: the head so far and the body so far. Never more than the caps.
    qsizetype buffered() const;

    // Once the head is complete: the request so far (the body once complete).
    const HttpRequest& request() const { return request_; }
    HttpRequest take();
    int minorVersion() const { return minor_; }  // 0 or 1
    // What the client asked for: HTTP/1.1 unless "Connection: close", HTTP/1.0 only with
    // "Connection: keep-alive".
    bool keepAlive() const { return keepAlive_; }
    // "Expect: 100-continue" with a body to come.
    bool expectsContinue() const { return expectContinue_; }

    // On Error: the status to answer (400, 411, 413, 414, 417, 431) and why, one line.
    int errorStatus() const { return errorStatus_; }
    const QByteArray& errorReason() const { return errorReason_; }

    const HttpLimits& limits() const { return limits_; }
    // Ready for the next request.
    void reset();

private:
    bool byte(char c);
    bool endLine();
    bool requestLine(const QByteArray& line);
    bool headerLine(const QByteArray& line);
    bool headEnd();
    bool fail(int status, const char* reason);

    HttpLimits limits_;
    Status status_ = Status::NeedMore;
    bool started_ = false;
    bool headDone_ = false;
    bool haveRequestLine_ = false;
    bool cr_ = false;          // the line so far ends in CR
    int blankLines_ = 0;       // before the request line
    qsizetype headerBytes_ = 0;
    QByteArray line_;
    qsizetype headerTotal_ = 0;  // bytes of stored header names and values
    qint64 bodyLength_ = 0;
    int minor_ = 1;
    bool keepAlive_ = true;
    bool expectContinue_ = false;
    int errorStatus_ = 0;
    QByteArray errorReason_;
    HttpRequest request_;
};

} // namespace qor::web
