// A service's TCP requests passed to the unit they name, and the roles of named tokens:
// fake units record what reaches them, so a refusal is seen to send nothing.
#include "Waiting.h"

#include "control/ControlServer.h"
#include "control/UnitRouter.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace qor::control;

namespace {

// A unit that answers at once and remembers what it was asked, and by whom.
struct FakeUnit : RequestSink {
    QString name;
    std::vector<std::pair<Request, Origin>> asked;
    explicit FakeUnit(QString n) : name(std::move(n)) {}
    void submit(const Request& r, const Origin& o, std::function<void(const QByteArray&)> answer,
                std::function<bool()>) override
    {
        asked.emplace_back(r, o);
        answer(okAnswer(name));
    }
};

QByteArray ask(QTcpSocket& c, QByteArray& got, const QByteArray& line)
{
    got.clear();
    c.write(line);
    waitUntil([&] { return got.endsWith('\n'); }, 10000);
    return got;
}

} // namespace

TEST(UnitRouter, PassesEachRequestToTheUnitItNames)
{
    struct Case {
        const char* what;
        std::vector<QString> units;
        bool requireNames;
        QByteArray line;
        QByteArray answer;  // "OK <unit>" when it reached that unit
    } cases[] = {
        {"one unit, no name", {"unit"}, false, "RECALL 12\n", "OK unit\n"},
        {"one unit, its own name", {"unit"}, false, "STATUS unit\n", "OK unit\n"},
        {"one unit, another name", {"unit"}, false, "RECALL studio2 1\n", "ERR no unit named \"studio2\" here; units: unit\n"},
        {"several, named", {"studio1", "studio2"}, true, "RECALL studio2 12\n", "OK studio2\n"},
        {"several, no name", {"studio1", "studio2"}, true, "STATUS\n",
         "ERR name the unit (RECALL NAME N, STATUS NAME); units here: studio1, studio2\n"},
        {"set up with several, one left", {"studio2"}, true, "RECALL 3\n",
         "ERR name the unit (RECALL NAME N, STATUS NAME); units here: studio2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<FakeUnit>> units;
        UnitRouter router;
        router.requireNames = c.requireNames;
        for (const QString& n : c.units) {
            units.push_back(std::make_unique<FakeUnit>(n));
            router.add(n, units.back().get());
        }
        ControlServer server(router);
        server.namedRequests = true;
        ASSERT_TRUE(server.listenTcp(QHostAddress::LocalHost, 0, {}));
        QTcpSocket client;
        QByteArray got;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { got += client.readAll(); });
        client.connectToHost(QHostAddress::LocalHost, server.tcpPort());
        EXPECT_EQ(ask(client, got, c.line), c.answer);
        size_t reached = 0;
        for (const auto& u : units) reached += u->asked.size();
        EXPECT_EQ(reached, c.answer.startsWith("OK") ? 1u : 0u);
    }
}

// AUTH with a named token gives its role: a viewer's RECALL is refused before any unit sees
// it (and handed to the audit hook); its STATUS and an operator's RECALL go through, with
// the token's name and the client's address.
TEST(UnitRouter, RolesOfNamedTokens)
{
    FakeUnit unit("unit");
    UnitRouter router;
    router.add("unit", &unit);
    ControlServer server(router);
    server.namedRequests = true;
    std::vector<QString> refusals;
    server.refused = [&](const Request& r, const Origin& o, const QString& why) {
        refusals.push_back(QStringLiteral("%1 %2 %3").arg(o.who).arg(r.preset).arg(why));
    };
    TokenTable tokens;
    tokens.tokens = {{"lobby", Role::Viewer, "0c7d52a9e14b6f3d8a27c5e0b91f46d3"},
                     {"studio", Role::Operator, "91aa3e5c7b2d40f8e6a1c9d3b75f0e24"},
                     {"desk", Role::Engineer, "6b1f0c3e8d2a47b95f1e0c6d3a8b7e42"}};
    ASSERT_TRUE(server.listenTcpWithTokens(QHostAddress::LocalHost, 0, tokens));
    struct Case {
        const char* token;
        QByteArray line;
        QByteArray answer;
    } cases[] = {
        {"0c7d52a9e14b6f3d8a27c5e0b91f46d3", "RECALL 12\n", "ERR recall is not allowed for role viewer\n"},
        {"0c7d52a9e14b6f3d8a27c5e0b91f46d3", "STATUS\n", "OK unit\n"},
        {"91aa3e5c7b2d40f8e6a1c9d3b75f0e24", "RECALL 12\n", "OK unit\n"},
        {"6b1f0c3e8d2a47b95f1e0c6d3a8b7e42", "RECALL unit 3\n", "OK unit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString() + " with " + c.token);
        const size_t before = unit.asked.size();
        QTcpSocket client;
        QByteArray got;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { got += client.readAll(); });
        client.connectToHost(QHostAddress::LocalHost, server.tcpPort());
        ASSERT_EQ(ask(client, got, QByteArray("AUTH ") + c.token + "\n"), "OK\n");
        EXPECT_EQ(ask(client, got, c.line), c.answer);
        const bool reached = c.answer.startsWith("OK");
        ASSERT_EQ(unit.asked.size(), before + (reached ? 1 : 0));
        if (reached) {
            const Origin& o = unit.asked.back().second;
            EXPECT_EQ(o.source, "tcp");
            EXPECT_EQ(o.address, QStringLiteral("127.0.0.1:%1").arg(client.localPort()));
            EXPECT_EQ(o.who, tokens.find(c.token)->name);
        }
    }
    // A wrong token is refused as before, and told to the audit hook too.
    QTcpSocket guesser;
    QByteArray got;
    QObject::connect(&guesser, &QTcpSocket::readyRead, [&] { got += guesser.readAll(); });
    guesser.connectToHost(QHostAddress::LocalHost, server.tcpPort());
    EXPECT_EQ(ask(guesser, got, "AUTH 0c7d52a9e14b6f3d8a27c5e0b91f46d4\n"), "ERR not authorised: wrong token\n");
    EXPECT_EQ(refusals, (std::vector<QString>{"lobby 11 recall is not allowed for role viewer", " -1 wrong token"}));
}
