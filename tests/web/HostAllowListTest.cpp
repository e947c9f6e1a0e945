// The Host header allow-list: the names a server answers to, with the port they must carry.
#include "web/HostAllowList.h"

#include <gtest/gtest.h>

using namespace qor::web;

TEST(HostAllowList, AnswersItsOwnNamesWithTheirPortsOnly)
{
    HostAllowList hosts;
    // Listening on loopback port 8080 admits the loopback names and addresses, but only with port
    // 8080.
    hosts.addListening(QHostAddress::LocalHost, 8080);
    // A name added without a port admits any port, while one added with a port admits only that
    // port, as the studio and desk rows show.
    ASSERT_TRUE(hosts.add(QStringLiteral("studio.example")));
    ASSERT_TRUE(hosts.add(QStringLiteral("desk.example:8443")));
    struct Row {
        QByteArray host;
        bool allowed;
    };
    const std::vector<Row> rows = {
        {"127.0.0.1:8080", true},          {"localhost:8080", true},
        {"LocalHost:8080", true},          {"[::1]:8080", true},
        {"[0:0:0:0:0:0:0:1]:8080", true},  {"localhost", false},
        {"localhost:80", false},           {"127.0.0.1", false},
        {"evil.example:8080", false},      {"studio.example", true},
        {"studio.example:1234", true},     {"Studio.Example:80", true},
        {"desk.example:8443", true},       {"desk.example", false},
        {"studio.example.evil.example", false}, {"localhost:8080:1", false},
        {"localhost.:8080", false},        {"", false},
        {"[::1]", false},                  {"localhost:+8080", false},
        {"local host:8080", false},        {"localhost:", false},
        {"[::1:8080", false},              {"127.0.0.1:8080/x", false},
    };
    // The second argument says whether the connection uses TLS. Without it, a bare host is not
    // taken as port 443.
    for (const Row& row : rows) EXPECT_EQ(hosts.allows(row.host, false), row.allowed) << row.host.constData();

    // Under TLS a Host without a port means 443.
    HostAllowList secure;
    secure.addListening(QHostAddress::LocalHost, 443);
    EXPECT_TRUE(secure.allows("localhost", true));
    EXPECT_FALSE(secure.allows("localhost", false));

    // Listening on every address: each of the machine's own, never a name.
    HostAllowList all;
    // Listening on every address admits the machine's own addresses and localhost, but not the
    // wildcard address itself or a foreign name.
    all.addListening(QHostAddress::Any, 8080);
    EXPECT_TRUE(all.allows("127.0.0.1:8080", false));
    EXPECT_TRUE(all.allows("localhost:8080", false));
    EXPECT_FALSE(all.allows("0.0.0.0:8080", false));
    EXPECT_FALSE(all.allows("evil.example:8080", false));
}

TEST(HostAllowList, RefusesEntriesThatAreNoHost)
{
    // Each entry must fail with a "no host name" message and leave the list empty. This covers
    // ports 0 and 70000, an empty port, an unclosed bracket, a non-ASCII letter, a slash and a
    // second colon.
    for (const char* entry : {"", "a b", "host:0", "host:70000", "host:", "[zz]:1", "[::1", "h\xc3\xa9te", "a/b", "host:8080:1"}) {
        HostAllowList hosts;
        QString error;
        EXPECT_FALSE(hosts.add(QString::fromUtf8(entry), &error)) << entry;
        EXPECT_TRUE(error.contains(QLatin1String("no host name"))) << entry;
        EXPECT_TRUE(hosts.entries().isEmpty());
    }
}
