/*
 * Parses a request incrementally, one byte at a time through the head and in bulk through the
 * body. `feed` drives `byte`, which checks each byte against the caps and character rules and
 * passes each finished line to `endLine`. `endLine` then calls `requestLine`, `headerLine` or, on
 * the empty line that ends the head, `headEnd`, which validates the headers as a whole and fixes
 * the body length. Any rule broken goes through `fail`, which freezes the reader in Error. `take`
 * or `reset` must come before the next request on the same connection.
 */
#include "web/HttpRequestReader.h"

#include <algorithm>
#include <cstring>

namespace qor::web {

namespace {

// Blank lines tolerated before a request line (some clients end a body with an extra CRLF).
constexpr int kBlankLinesBefore = 4;

bool isTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 maps 'A'..'Z' onto 'a'..'z'; other bytes land outside that range, e.g. '@'
    // becomes '`'.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    // The `c` test keeps NUL out, because `strchr` would match the string's own terminator.
    return c && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return isTokenChar(uchar(c)); });
}

bool isControl(unsigned char c)
{
    return (c < 0x20 && c != '\t') || c == 0x7f;
}

QByteArray trimmed(QByteArrayView value)
{
    qsizetype from = 0, to = value.size();
    while (from < to && (value[from] == ' ' || value[from] == '\t')) ++from;
    while (to > from && (value[to - 1] == ' ' || value[to - 1] == '\t')) --to;
    return value.sliced(from, to - from).toByteArray();
}

bool hasToken(const QByteArray& list, QByteArrayView token)
{
    for (const QByteArray& part : list.split(','))
        if (trimmed(part).compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

HttpRequestReader::HttpRequestReader(const HttpLimits& limits) : limits_(limits)
{
}

// Assigning a fresh reader returns every field, the request included, to its default and keeps
// only the limits.
void HttpRequestReader::reset()
{
    *this = HttpRequestReader(limits_);
}

HttpRequest HttpRequestReader::take()
{
    // Moved out before `reset`, which would otherwise discard it.
    HttpRequest out = std::move(request_);
    reset();
    return out;
}

bool HttpRequestReader::fail(int status, const char* reason)
{
    status_ = Status::Error;
    errorStatus_ = status;
    errorReason_ = reason;
    return false;
}

// The head budget charges the request line its full allowance once it is read, so the answer is
// then maxHeaderBytes minus headerBytes_. With defaults, a head is 2048+2+8+8192 = 10250 bytes;
// after a 30-byte request line and 100 header bytes, 10250-(2058+100) = 8092.
qsizetype HttpRequestReader::wanted() const
{
    if (status_ != Status::NeedMore) return 0;
    if (headDone_) return qsizetype(bodyLength_) - request_.body.size();
    // The request line's cap, its CRLF and the blank lines before it, then the header's cap.
    const qsizetype head = limits_.maxRequestLine + 2 + 2 * kBlankLinesBefore + limits_.maxHeaderBytes;
    const qsizetype used = haveRequestLine_ ? limits_.maxRequestLine + 2 + 2 * kBlankLinesBefore + headerBytes_
                                            : 2 * blankLines_ + line_.size() + (cr_ ? 1 : 0);
    // At least 1, so a read still offers the byte that would exceed a cap, and `byte` refuses it
    // with the cap's status.
    return std::max<qsizetype>(1, head - used);
}

qsizetype HttpRequestReader::buffered() const
{
    return line_.size() + headerTotal_ + request_.method.size() + request_.path.size() + request_.query.size()
           + request_.body.size();
}

qsizetype HttpRequestReader::feed(QByteArrayView bytes)
{
    qsizetype taken = 0;
    // Stops as soon as the request is complete or failed, so bytes past that point are left
    // uncounted for the caller.
    while (taken < bytes.size() && status_ == Status::NeedMore) {
        if (headDone_) {
            const qsizetype n = std::min(bytes.size() - taken, qsizetype(bodyLength_) - request_.body.size());
            request_.body.append(bytes.data() + taken, n);
            taken += n;
        } else {
            byte(bytes[taken++]);
        }
        // Checked after every step, so a head with Content-Length 0 (or none) completes on its
        // final LF, with an empty body.
        if (headDone_ && status_ == Status::NeedMore && request_.body.size() == bodyLength_)
            status_ = Status::Complete;
    }
    return taken;
}

bool HttpRequestReader::byte(char ch)
{
    const auto c = uchar(ch);
    started_ = true;
    // Counts every byte after the request line, including each CR, LF and the final blank line;
    // byte maxHeaderBytes+1 fails.
    if (haveRequestLine_ && ++headerBytes_ > limits_.maxHeaderBytes)
        return fail(431, "the request's headers are longer than the server takes");
    // CR must be followed directly by LF: a bare LF, or a CR followed by anything else, is
    // refused.
    if (c == '\n') {
        if (!cr_) return fail(400, "a line ends without CR");
        cr_ = false;
        return endLine();
    }
    if (cr_) return fail(400, "a CR inside a line");
    if (c == '\r') {
        cr_ = true;
        return true;
    }
    if (c == 0) return fail(400, "a NUL byte in the request's head");
    if (isControl(c)) return fail(400, "a control character in the request's head");
    if (!haveRequestLine_) {
        if (c >= 0x80) return fail(400, "binary data where a request line belongs");
        // Checked before appending, so a request line of exactly maxRequestLine bytes passes; CR
        // and LF return earlier and are not counted.
        if (line_.size() >= limits_.maxRequestLine) return fail(414, "the request line is longer than the server takes");
    } else if (line_.isEmpty() && (c == ' ' || c == '\t')) {
        return fail(400, "a folded header line");
    }
    line_.append(ch);
    return true;
}

bool HttpRequestReader::endLine()
{
    const QByteArray line = std::exchange(line_, {});
    if (!haveRequestLine_) {
        if (line.isEmpty()) {
            // Up to kBlankLinesBefore empty lines are skipped; the fifth is refused.
            if (++blankLines_ > kBlankLinesBefore) return fail(400, "blank lines where a request line belongs");
            return true;
        }
        return requestLine(line);
    }
    if (line.isEmpty()) return headEnd();
    return headerLine(line);
}

bool HttpRequestReader::requestLine(const QByteArray& line)
{
    // Two spaces in a row make an empty part, e.g. "GET  / HTTP/1.1" splits into four parts and
    // fails.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty())
        return fail(400, "a malformed request line");
    const QByteArray& target = parts[1];
    if (parts[2] == "HTTP/1.1")
        minor_ = 1;
    else if (parts[2] == "HTTP/1.0")
        minor_ = 0;
    else
        return fail(400, "only HTTP/1.0 and HTTP/1.1 are served");
    if (!target.startsWith('/')) return fail(400, "the target must be a path (absolute URLs and * are not served)");
    for (const char c : target)
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f || c == '#') return fail(400, "a character that a target cannot hold");
    // The version's default only; `headEnd` may change it from the Connection header.
    keepAlive_ = minor_ == 1;
    haveRequestLine_ = true;
    request_.method = parts[0];
    const qsizetype q = target.indexOf('?');
    request_.path = q < 0 ? target : target.left(q);
    request_.query = q < 0 ? QByteArray() : target.mid(q + 1);
    return true;
}

bool HttpRequestReader::headerLine(const QByteArray& line)
{
    // Checked before adding, so with the default 64, the 65th header line fails.
    if (int(request_.headers.size()) >= limits_.maxHeaderLines)
        return fail(431, "the request has more header lines than the server takes");
    const qsizetype colon = line.indexOf(':');
    // -1 means no colon and 0 an empty name; a space before the colon is no token character, so
    // "Host : x" fails.
    if (colon <= 0 || !isToken(QByteArrayView(line).first(colon))) return fail(400, "a malformed header line");
    QByteArray value = trimmed(QByteArrayView(line).sliced(colon + 1));
    QByteArray name = line.left(colon).toLower();
    headerTotal_ += name.size() + value.size();
    request_.headers.emplace_back(std::move(name), std::move(value));
    return true;
}

bool HttpRequestReader::headEnd()
{
    // Checked only once the whole head is in, because duplicates and conflicts span lines.
    int hosts = 0, lengths = 0;
    QByteArray length;
    for (const auto& [name, value] : request_.headers) {
        if (name == "host") ++hosts;
        if (name == "content-length") {
            ++lengths;
            length = value;
        }
    }
    if (hosts > 1) return fail(400, "more than one Host header");
    const bool coded = request_.hasHeader("transfer-encoding");
    if (coded && lengths) return fail(400, "both Transfer-Encoding and Content-Length");
    // Transfer-Encoding is always refused: with a Content-Length it is 400, alone it is 411.
    if (coded) return fail(411, "transfer codings are not served: send the body with Content-Length");
    if (lengths > 1) return fail(400, "more than one Content-Length header");
    if (lengths == 1) {
        if (length.isEmpty() || !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return fail(400, "Content-Length is not a number");
        // Leading zeros aside, more digits than the cap has is over the cap.
        qsizetype first = 0;
        while (first + 1 < length.size() && length[first] == '0') ++first;
        // The digit count is tested first, so a 30-digit length is refused without being parsed;
        // "20000" against the default 16384 parses and gets 413.
        if (length.size() - first > 9 || length.mid(first).toLongLong() > limits_.maxBody)
            return fail(413, "the request's body is longer than the server takes");
        bodyLength_ = length.mid(first).toLongLong();
    } else if (request_.method == "POST" || request_.method == "PUT" || request_.method == "PATCH") {
        return fail(411, "a body needs Content-Length");
    }
    const QByteArray expect = request_.header("expect");
    if (request_.hasHeader("expect")) {
        if (expect.compare("100-continue", Qt::CaseInsensitive) != 0) return fail(417, "only Expect: 100-continue is understood");
        // "Expect: 100-continue" with Content-Length 0 leaves expectsContinue false.
        expectContinue_ = bodyLength_ > 0;
    }
    const QByteArray connection = request_.header("connection");
    // A "close" token anywhere in the comma list wins, e.g. "keep-alive, close" closes; HTTP/1.0
    // stays open only with "keep-alive".
    if (hasToken(connection, "close"))
        keepAlive_ = false;
    else if (minor_ == 0 && hasToken(connection, "keep-alive"))
        keepAlive_ = true;
    headDone_ = true;
    return true;
}

} // namespace qor::web
