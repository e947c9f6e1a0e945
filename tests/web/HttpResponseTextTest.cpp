// What the server sends: every response carries the fixed headers and its length, never a
// CORS header nor a header an application could split; events are one field a line.
#include "web/HttpResponseText.h"

#include <gtest/gtest.h>

using namespace qor::web;

TEST(HttpResponseText, CarriesTheFixedHeadersAndDropsWhatTheServerOwns)
{
    HttpResponse r;
    r.status = 401;
    r.body = "{}";
    r.headers = {{"WWW-Authenticate", "Bearer"},
                 {"Access-Control-Allow-Origin", "*"},
                 {"Content-Length", "999"},
                 {"Cache-Control", "max-age=3600"},
                 {"Set-Cookie", "a=b\r\nX-Injected: 1"},
                 {"Bad Name", "x"},
                 {"Connection", "keep-alive"}};
    const QByteArray text = responseBytes(r, false);
    const qsizetype end = text.indexOf("\r\n\r\n");
    ASSERT_GT(end, 0);
    const QList<QByteArray> lines = text.left(end).split('\n');
    EXPECT_EQ(lines.front(), "HTTP/1.1 401 Unauthorized\r");
    for (const char* expected : {"Content-Type: application/json\r", "Content-Length: 2\r",
                                 "Content-Security-Policy: default-src 'self'; frame-ancestors 'none'\r",
                                 "X-Content-Type-Options: nosniff\r", "Referrer-Policy: no-referrer\r",
                                 "Cache-Control: no-store\r", "WWW-Authenticate: Bearer\r"})
        EXPECT_TRUE(lines.contains(QByteArray(expected))) << expected;
    EXPECT_EQ(text.left(end).count("Connection:"), 1);
    EXPECT_TRUE(text.left(end).endsWith("Connection: close"));
    for (const char* absent : {"Access-Control", "999", "max-age", "X-Injected", "Bad Name"})
        EXPECT_FALSE(text.contains(absent)) << absent;
    EXPECT_EQ(text.mid(end + 4), "{}");

    r = {};
    r.status = 204;
    r.body = "ignored";
    const QByteArray empty = responseBytes(r, true);
    EXPECT_FALSE(empty.contains("Content-Length"));
    EXPECT_TRUE(empty.endsWith("Connection: keep-alive\r\n\r\n"));
}

TEST(HttpResponseText, EventsKeepEachFieldOnItsLine)
{
    EXPECT_EQ(eventBytes("unit", R"({"unit":"a"})"), "event: unit\ndata: {\"unit\":\"a\"}\n\n");
    EXPECT_EQ(eventBytes("x", "one\r\ntwo\rthree\nfour"), "event: x\ndata: one\ndata: two\ndata: three\ndata: four\n\n");
    EXPECT_TRUE(eventBytes("bad\nevent: admin", "{}").isEmpty());
    EXPECT_TRUE(eventBytes("", "{}").isEmpty());
    const QByteArray head = eventStreamHead();
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"));
    EXPECT_TRUE(head.contains("Content-Security-Policy: default-src 'self'; frame-ancestors 'none'\r\n"));
    EXPECT_FALSE(head.contains("Content-Length"));
}
