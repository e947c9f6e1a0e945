// The request reader on its own: what it yields for valid requests, what it refuses with which
// status, and where it stops reading; fed at once and a byte at a time alike.
#include "web/HttpRequestReader.h"

#include <gtest/gtest.h>

using namespace qor::web;
using Status = HttpRequestReader::Status;

namespace {

struct Fed {
    Status status;
    qsizetype taken = 0;
    HttpRequestReader reader;
};

Fed feedAll(const QByteArray& bytes, qsizetype chunk)
{
    Fed f{Status::NeedMore, 0, HttpRequestReader()};
    while (f.taken < bytes.size() && f.reader.status() == Status::NeedMore) {
        const qsizetype n = f.reader.feed(QByteArrayView(bytes).sliced(f.taken, std::min(chunk, bytes.size() - f.taken)));
        if (n == 0) break;
        f.taken += n;
    }
    f.status = f.reader.status();
    return f;
}

struct Refused {
    const char* name;
    QByteArray bytes;
    int status;
};

QByteArray head(const QByteArray& lines)
{
    return "GET / HTTP/1.1\r\nHost: h\r\n" + lines + "\r\n";
}

} // namespace

TEST(HttpRequestReader, RefusesEachBrokenRuleWithItsStatus)
{
    QByteArray manyLines;
    for (int i = 0; i < 64; ++i) manyLines += "X-" + QByteArray::number(i) + ": v\r\n";
    const std::vector<Refused> rows = {
        {"request line over 2048 bytes", "GET /" + QByteArray(2044, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"headers over 8192 bytes", head("X-Big: " + QByteArray(8200, 'b') + "\r\n"), 431},
        {"over 64 header lines", head(manyLines), 431},
        {"body over 16384 bytes", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 16385\r\n\r\n", 413},
        {"a length past any number", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413},
        {"POST without length", "POST / HTTP/1.1\r\nHost: h\r\n\r\n", 411},
        {"PUT without length", "PUT / HTTP/1.1\r\nHost: h\r\n\r\n", 411},
        {"chunked", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
        {"chunked and a length", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", 400},
        {"length no number", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5a\r\n\r\n", 400},
        {"negative length", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: -1\r\n\r\n", 400},
        {"length list", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5, 5\r\n\r\n", 400},
        {"two lengths", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", 400},
        {"two Hosts", head("Host: i\r\n"), 400},
        {"folded header", head("X-A: a\r\n b\r\n"), 400},
        {"line end without CR", "GET / HTTP/1.1\nHost: h\r\n\r\n", 400},
        {"CR inside a line", "GET / HTTP/1.1\r\nHost: h\rx\r\n\r\n", 400},
        {"NUL in a header", head(QByteArray("X-A: a\0b\r\n", 10)), 400},
        {"control character", head("X-A: a\x01" "b\r\n"), 400},
        {"binary request line", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 400},
        {"high bytes request line", "G\xc3\xa9T / HTTP/1.1\r\n\r\n", 400},
        {"absolute-form target", "GET http://evil.example/ HTTP/1.1\r\nHost: evil.example\r\n\r\n", 400},
        {"asterisk target", "OPTIONS * HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"fragment in target", "GET /a#b HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400},
        {"HTTP/0.9 line", "GET /\r\n\r\n", 400},
        {"HTTP/1.2", "GET / HTTP/1.2\r\nHost: h\r\n\r\n", 400},
        {"double space", "GET  / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"extra word", "GET / HTTP/1.1 x\r\nHost: h\r\n\r\n", 400},
        {"method no token", "G(T / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"header without colon", head("X-A a\r\n"), 400},
        {"space before colon", head("X-A : a\r\n"), 400},
        {"empty header name", head(": a\r\n"), 400},
        {"blank lines before the request", "\r\n\r\n\r\n\r\n\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"an expectation not understood", head("Expect: 200-ok\r\n"), 417},
        {"garbage", "hello there, how are you\r\n\r\n", 400},
    };
    for (const Refused& row : rows) {
        for (const qsizetype chunk : {qsizetype(1 << 20), qsizetype(1), qsizetype(7)}) {
            SCOPED_TRACE(std::string(row.name) + ", chunks of " + std::to_string(chunk));
            const Fed f = feedAll(row.bytes, chunk);
            ASSERT_EQ(f.status, Status::Error);
            EXPECT_EQ(f.reader.errorStatus(), row.status);
            EXPECT_FALSE(f.reader.errorReason().isEmpty());
            EXPECT_FALSE(f.reader.errorReason().contains('\n'));
            // Nothing more is taken once refused.
            HttpRequestReader r = f.reader;
            EXPECT_EQ(r.feed("GET / HTTP/1.1\r\n"), 0);
        }
    }
}

TEST(HttpRequestReader, DecidesEachCapAtTheByteThatExceedsIt)
{
    // The request line: its 2049th byte, whatever follows.
    const QByteArray line = "GET /" + QByteArray(100000, 'a');
    Fed f = feedAll(line, 1 << 20);
    EXPECT_EQ(f.reader.errorStatus(), 414);
    EXPECT_EQ(f.taken, 2049);
    // A line of exactly 2048 bytes is served.
    const QByteArray fits = "GET /" + QByteArray(2048 - 14, 'a') + " HTTP/1.1";
    ASSERT_EQ(fits.size(), 2048);
    EXPECT_EQ(feedAll(fits + "\r\nHost: h\r\n\r\n", 1 << 20).status, Status::Complete);

    // The headers: the 8193rd byte after the request line.
    const QByteArray requestLine = "GET / HTTP/1.1\r\n";
    f = feedAll(requestLine + "X-Big: " + QByteArray(100000, 'b'), 1 << 20);
    EXPECT_EQ(f.reader.errorStatus(), 431);
    EXPECT_EQ(f.taken, requestLine.size() + 8193);
    const QByteArray header = "X-Big: " + QByteArray(8192 - 9 - 2, 'b') + "\r\n";  // with the blank line: 8192
    EXPECT_EQ(feedAll(requestLine + header + "\r\n", 1 << 20).status, Status::Complete);

    // The body: refused at the end of the head, before a byte of it is read.
    const QByteArray bigHead = "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 16385\r\n\r\n";
    f = feedAll(bigHead + QByteArray(16385, 'c'), 1 << 20);
    EXPECT_EQ(f.reader.errorStatus(), 413);
    EXPECT_EQ(f.taken, bigHead.size());
    f = feedAll("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 16384\r\n\r\n" + QByteArray(16384, 'c'), 1 << 20);
    EXPECT_EQ(f.status, Status::Complete);
    EXPECT_EQ(f.reader.request().body.size(), 16384);
}

TEST(HttpRequestReader, HoldsNoMoreThanTheCapsWhateverComes)
{
    const HttpLimits caps;
    const qsizetype most = caps.maxRequestLine + caps.maxHeaderBytes + caps.maxBody;
    for (const char fill : {'a', ' ', ':'}) {
        for (const QByteArray& start : {QByteArray("GET /"), QByteArray("GET / HTTP/1.1\r\nX: "),
                                        QByteArray("POST / HTTP/1.1\r\nContent-Length: 16384\r\n\r\n")}) {
            HttpRequestReader r;
            r.feed(start);
            const QByteArray chunk(1000, fill);
            for (int i = 0; i < 100 && r.status() == Status::NeedMore; ++i) {
                ASSERT_GT(r.wanted(), 0);
                r.feed(chunk);
                ASSERT_LE(r.buffered(), most);
            }
            EXPECT_NE(r.status(), Status::NeedMore) << start.constData() << " then " << fill;
        }
    }
}

TEST(HttpRequestReader, YieldsTheRequestAndStopsAtItsEnd)
{
    const QByteArray first = "POST /api/units/studio1/recall?x=1&y HTTP/1.1\r\nHost: localhost:8080\r\n"
                             "Content-Type:application/json \r\nX-CSRF-Token:  abc def\t\r\nContent-Length: 15\r\n\r\n"
                             "{\"preset\":\"12\"}";
    const QByteArray second = "GET /app.js HTTP/1.1\r\nHost: localhost:8080\r\nConnection: close\r\n\r\n";
    for (const qsizetype chunk : {qsizetype(1 << 20), qsizetype(1), qsizetype(5)}) {
        SCOPED_TRACE(chunk);
        const QByteArray both = first + second;
        Fed f = feedAll(both, chunk);
        ASSERT_EQ(f.status, Status::Complete);
        EXPECT_EQ(f.taken, first.size());
        EXPECT_TRUE(f.reader.keepAlive());
        HttpRequest r = f.reader.take();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/api/units/studio1/recall");
        EXPECT_EQ(r.query, "x=1&y");
        EXPECT_EQ(r.header("content-type"), "application/json");
        EXPECT_EQ(r.header("x-csrf-token"), "abc def");
        EXPECT_EQ(r.header("host"), "localhost:8080");
        EXPECT_EQ(r.headers.size(), 4u);
        EXPECT_EQ(r.body, "{\"preset\":\"12\"}");

        // The rest is the next request.
        EXPECT_EQ(f.reader.status(), Status::NeedMore);
        EXPECT_FALSE(f.reader.started());
        EXPECT_EQ(f.reader.feed(QByteArrayView(both).sliced(first.size())), second.size());
        ASSERT_EQ(f.reader.status(), Status::Complete);
        EXPECT_FALSE(f.reader.keepAlive());
        EXPECT_EQ(f.reader.request().path, "/app.js");
        EXPECT_TRUE(f.reader.request().query.isEmpty());
    }
}

TEST(HttpRequestReader, KeepsTheConnectionAsEachVersionAsks)
{
    struct Row {
        QByteArray bytes;
        int minor;
        bool keepAlive;
        bool expectsContinue;
    };
    const std::vector<Row> rows = {
        {"GET / HTTP/1.1\r\nHost: h\r\n\r\n", 1, true, false},
        {"GET / HTTP/1.1\r\nHost: h\r\nConnection: Close\r\n\r\n", 1, false, false},
        {"GET / HTTP/1.1\r\nHost: h\r\nConnection: TE, close\r\n\r\n", 1, false, false},
        {"GET / HTTP/1.0\r\n\r\n", 0, false, false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 0, true, false},
        {"\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\n", 1, true, false},  // a CRLF left over from a previous body
        {"PUT /x HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes.constData());
        HttpRequestReader r;
        r.feed(row.bytes);
        ASSERT_TRUE(r.headComplete());
        EXPECT_EQ(r.minorVersion(), row.minor);
        EXPECT_EQ(r.keepAlive(), row.keepAlive);
        EXPECT_EQ(r.expectsContinue(), row.expectsContinue);
    }
}
