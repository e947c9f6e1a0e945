// The control listeners with the real serial code against the simulator: answers, refusals,
// one transaction at a time, waiting for the session token.
#include "ServerRig.h"

#include "control/ControlClient.h"
#include "control/ControlDispatcher.h"
#include "control/ControlName.h"
#include "control/ControlServer.h"
#include "control/StatusOnly.h"
#include "link/PortSearch.h"
#include "link/UnitSession.h"
#include "presets/PresetRecall.h"
#include "presets/UnitStatus.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <thread>

using namespace qor;
using namespace qor::control;

using namespace control_test;

// Two requests in one write ("recall b\r\nSTATUS\n") show that the server splits on line ends,
// takes a lower-case command and a CR before the LF, and answers each line in order with exactly
// one line. RECALL 12 is expected to answer with rig.name(11), the name one below the recall
// number.
TEST(ControlServer, TcpRecallAndStatusAnswerOneLineEach)
{
    ServerRig rig;
    Client c(rig.listen());
    c.send("RECALL 12\n");
    EXPECT_EQ(c.line(), "OK " + rig.name(11).toUtf8());
    c.send("recall b\r\nSTATUS\n");
    EXPECT_EQ(c.line(), "OK " + rig.name(101).toUtf8());
    // The status line is read after the second recall, so the preset it names must come from
    // "recall b" and not from RECALL 12.
    const QByteArray status = c.line();
    // The unit plays what was recalled last.
    EXPECT_TRUE(status.startsWith("OK QOR digital | firmware 2.16 | preset " + rig.name(101).toUtf8() + " |"))
        << status.toStdString();
    EXPECT_TRUE(status.endsWith("| card present | from service")) << status.toStdString();
    // The log entry carries the peer's port, which changes from run to run, so only its start and
    // its result are compared.
    ASSERT_GE(rig.log.size(), 3);
    EXPECT_TRUE(rig.log[0].startsWith("recall 12 from tcp 127.0.0.1:")) << rig.log[0].toStdString();
    EXPECT_TRUE(rig.log[0].endsWith(": OK " + rig.name(11))) << rig.log[0].toStdString();
}

TEST(ControlServer, GarbageAndOverlongLinesGetErrAndSendNothing)
{
    ServerRig rig;
    const quint16 port = rig.listen();
    Client c(port);
    c.send("STATUS\n");
    EXPECT_TRUE(c.line().startsWith("OK "));
    // Clearing the transcript here lets inFrames count only frames caused by the bad lines below,
    // and that count must be zero.
    rig.sim.clearTranscript();
    // After a valid first request a client's mistakes are answered and it stays.
    for (const QByteArray& bad : {QByteArray("HELLO\n"), QByteArray("RECALL 0\n"), QByteArray("RECALL 12; STATUS\n"),
                                  QByteArray("\x00\xff\x7f\n", 4), QByteArray("\n"), QByteArray("AUTH x\n")}) {
        // The bad lines are an unknown word, recall 0, two commands joined by a semicolon, raw
        // bytes with a NUL (the length 4 keeps it), an empty line, and AUTH on a listener that has
        // no token.
        c.send(bad);
        EXPECT_TRUE(c.line().startsWith("ERR ")) << bad.toStdString();
    }
    EXPECT_EQ(inFrames(rig), 0);
    // 4096 bytes with no line end at all: the server answers before any newline arrives and then
    // drops the client, unlike the mistakes above.
    c.send(QByteArray(4096, 'R'));
    EXPECT_EQ(c.line(), "ERR line too long");
    EXPECT_TRUE(c.closedByServer());
    // A line over the limit is not one, with its line end too.
    Client d(port);
    d.send("STATUS\n");
    EXPECT_TRUE(d.line().startsWith("OK "));
    rig.sim.clearTranscript();
    // This line does end, but MaxLineBytes spaces after "RECALL 12" push it over the limit. So a
    // valid command with trailing blanks is refused as a whole and is not trimmed back into a
    // recall.
    d.send("RECALL 12" + QByteArray(MaxLineBytes, ' ') + "\n");
    EXPECT_EQ(d.line(), "ERR line too long");
    EXPECT_TRUE(d.closedByServer());
    EXPECT_EQ(inFrames(rig), 0);
}

TEST(ControlServer, TokenListenerRefusesWithoutAuth)
{
    ServerRig rig;
    const quint16 port = rig.listen("s3cret");
    {
        Client c(port);
        c.send("RECALL 12\n");
        EXPECT_EQ(c.line(), "ERR not authorised: send AUTH <token> first");
        EXPECT_TRUE(c.closedByServer());
    }
    {
        Client c(port);
        // "s3cre" is one character short of the token. A prefix match would let it through, so
        // this checks that the whole token is compared. The RECALL after it never gets an answer
        // because the connection closes.
        c.send("AUTH s3cre\nRECALL 12\n");
        EXPECT_EQ(c.line(), "ERR not authorised: wrong token");
        EXPECT_TRUE(c.closedByServer());
    }
    // Neither refused client caused any frame to reach the unit.
    EXPECT_EQ(inFrames(rig), 0);
    Client c(port);
    c.send("AUTH s3cret\nRECALL 12\n");
    // AUTH gets its own bare "OK" before the recall's answer, so a client that reads one line per
    // request stays in step.
    EXPECT_EQ(c.line(), "OK");
    EXPECT_EQ(c.line(), "OK " + rig.name(11).toUtf8());
    // Authorised once is enough: a second AUTH is a mistake, whatever it holds.
    c.send("AUTH s3cret\nAUTH wrong\n");
    EXPECT_EQ(c.line(), "ERR already authorised");
    EXPECT_EQ(c.line(), "ERR already authorised");
}

TEST(ControlServer, OnlyLoopbackWithoutAToken)
{
    ServerRig rig;
    QString error;
    // Without a token, both the any-address and a specific non-loopback address are refused.
    // tcpPort staying 0 shows that nothing was bound.
    EXPECT_FALSE(rig.server.listenTcp(QHostAddress::AnyIPv4, 0, {}, &error));
    EXPECT_TRUE(error.contains("needs --token-file")) << error.toStdString();
    EXPECT_FALSE(rig.server.listenTcp(QHostAddress("192.0.2.1"), 0, {}, &error));
    EXPECT_EQ(rig.server.tcpPort(), 0);

    QHostAddress a;
    quint16 p = 0;
    // parseListenAddress takes "address:port", with an IPv6 address in brackets, and fills the
    // address and the port separately.
    EXPECT_TRUE(parseListenAddress("127.0.0.1:4545", &a, &p, &error));
    EXPECT_EQ(a, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(p, 4545);
    EXPECT_TRUE(parseListenAddress("[::1]:4545", &a, &p, &error));
    EXPECT_TRUE(a.isLoopback());
    // IPv4 written the IPv6 way is listened on as IPv4.
    EXPECT_TRUE(parseListenAddress("[::ffff:127.0.0.1]:4545", &a, &p, &error));
    EXPECT_EQ(a, QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(rig.server.listenTcp(a, 0, {}, &error)) << error.toStdString();
    // Refused forms: no port, port 0, a port above 65535, a host name in place of an address, no
    // host, an unbracketed IPv6 address, and a port with a sign.
    for (const char* bad : {"127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", "host.example:4545", ":4545", "::1:4545",
                            "127.0.0.1:+1"})
        EXPECT_FALSE(parseListenAddress(bad, &a, &p, &error)) << bad;
}

TEST(ControlServer, TwoClientsAtOnceGetOneTransactionAtATime)
{
    ServerRig rig;
    const quint16 port = rig.listen();
    // Both clients send before either answer is read, so both requests are pending at the server
    // at the same time.
    Client a(port), b(port);
    a.send("RECALL 12\n");
    b.send("RECALL 51\n");
    EXPECT_EQ(a.line(), "OK " + rig.name(11).toUtf8());
    EXPECT_EQ(b.line(), "OK " + rig.name(50).toUtf8());
    // Each recall reads its preset, then activates it; the second starts after the first ended.
    std::vector<uint8_t> codes;
    // Only frames sent to the simulator (direction In) are kept, each reduced to the first byte of
    // its payload.
    for (const auto& f : rig.sim.transcript())
        if (f.direction == qorsim::Frame::In) codes.push_back(uint8_t(f.payload[0]));
    // The first 0x51 frame splits the two transactions. If the recalls had interleaved, 0xB0
    // frames of the second would fall before it and the first count would be above 9.
    const auto end1 = std::find(codes.begin(), codes.end(), 0x51);
    ASSERT_NE(end1, codes.end());
    EXPECT_EQ(std::count(codes.begin(), end1, 0xB0), 9);  // header + 8 reads of the first preset
    EXPECT_EQ(std::count(end1, codes.end(), 0xB0), 9);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x51), 2);
}

TEST(ControlServer, ARequestWaitsForTheRunningActionThenRunsOrIsBusy)
{
    ServerRig rig;
    const quint16 port = rig.listen();
    // waitMs is how long a request waits for the session token before it is answered busy. 2000 ms
    // outlasts the 300 ms hold below.
    rig.dispatcher.waitMs = 2000;
    {
        // The user's action ends after 300 ms: the request runs then.
        auto token = std::make_shared<SessionToken>(SessionToken::take(rig.comm));
        ASSERT_TRUE(*token);
        QTimer::singleShot(300, [token] { token->release(); });
        Client c(port);
        c.send("RECALL 12\n");
        // Every 20 ms the probe latches true if a frame reached the simulator while the token was
        // still held, which would mean the request ran ahead of the user's action.
        QTimer probe;
        bool sentWhileHeld = false;
        QObject::connect(&probe, &QTimer::timeout, [&] { sentWhileHeld = sentWhileHeld || (*token && inFrames(rig) > 0); });
        probe.start(20);
        EXPECT_EQ(c.line(), "OK " + rig.name(11).toUtf8());
        EXPECT_FALSE(sentWhileHeld);
    }
    rig.sim.clearTranscript();
    {
        // An action that outlasts the wait: busy, and nothing sent.
        rig.dispatcher.waitMs = 300;
        SessionToken token = SessionToken::take(rig.comm);
        ASSERT_TRUE(token);
        Client c(port);
        c.send("RECALL 13\n");
        EXPECT_EQ(c.line(), "ERR busy: the unit is in use by another action");
        EXPECT_EQ(inFrames(rig), 0);
    }
}

TEST(ControlServer, ClientsBeyondTheLimitAreTurnedAwayAndIdleOnesClosed)
{
    ServerRig rig;
    // Both limits are lowered so that the test needs only three clients and about one second of
    // idleness.
    rig.server.maxClients = 3;
    rig.server.idleMs = 1000;
    const quint16 port = rig.listen();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        clients.back()->send("STATUS\n");
        EXPECT_TRUE(clients.back()->line().startsWith("OK "));
    }
    // A fourth connection is one over maxClients. It is answered once and then closed.
    Client extra(port);
    extra.send("STATUS\n");
    EXPECT_EQ(extra.line(), "ERR busy: too many clients");
    EXPECT_TRUE(extra.closedByServer());
    // The first client is still served after the refusal, so turning one client away leaves the
    // admitted ones alone.
    clients[0]->send("RECALL 12\n");
    EXPECT_EQ(clients[0]->line(), "OK " + rig.name(11).toUtf8());
    // No client sends anything more. With idleMs at 1000, the server closes all three within the
    // 5000 ms allowed.
    for (auto& c : clients) EXPECT_TRUE(c->closedByServer(5000));
    // The server's count has to fall to zero. The new client below, served afterwards, shows the
    // slots were freed.
    EXPECT_TRUE(waitUntil([&] { return rig.server.clients() == 0; }, 2000));
    Client again(port);
    again.send("STATUS\n");
    EXPECT_TRUE(again.line().startsWith("OK "));
}

TEST(ControlServer, LocalSocketAnswersTheSameAndIsServedOnce)
{
    ServerRig rig;
    const QString name = localSocketName(rig.sim.devicePath());
    // The path as given names it, also while nothing is behind it (an unplugged adapter).
    EXPECT_EQ(name, localSocketName(rig.dir.filePath("sub/../COM1")));
    EXPECT_NE(name, localSocketName(rig.dir.filePath("COM2")));
    EXPECT_EQ(localSocketName(rig.dir.filePath("COM9")), localSocketName(rig.dir.filePath("COM9")));
    EXPECT_EQ(localSocketName("tcp://10.0.0.1:4001"), localSocketName("TCP://10.0.0.1:4001"));
    QString error;
    const QString path = localSocketPath(rig.sim.devicePath(), &error);
    ASSERT_EQ(path, controlFolder() + "/" + name) << error.toStdString();
    ASSERT_TRUE(rig.server.listenLocal(path, &error)) << error.toStdString();

    // A second server on the same comm tries the path while the first one listens, and it must be
    // refused rather than take the socket over.
    ControlDispatcher otherDispatcher(rig.comm);
    ControlServer other(otherDispatcher);
    EXPECT_FALSE(other.listenLocal(path, &error));
    EXPECT_TRUE(error.contains("already serves")) << error.toStdString();

    // askLocal blocks, so it runs on a thread while this thread's event loop lets the server
    // answer. The thread ends the loop with a queued call because the loop belongs to the main
    // thread.
    Asked asked;
    QEventLoop loop;
    std::thread t([&] {
        asked = askLocal(path, "RECALL 12\n", 20000);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    t.join();
    EXPECT_TRUE(asked.served);
    EXPECT_EQ(asked.answer, "OK " + rig.name(11).toUtf8());
    EXPECT_TRUE(rig.log.last().startsWith("recall 12 from socket: OK ")) << rig.log.last().toStdString();

    rig.server.closeLocal();
    // Once closeLocal has run, nothing is behind the path, and askLocal reports it as not served.
    EXPECT_FALSE(askLocal(path, "STATUS\n", 1000).served);
}

TEST(ControlServer, TheConfigurationProgramAnswersStatusOnly)
{
    SimRig rig;
    // The rig's own line gives the port up: the session opens it itself.
    rig.comm.Com = 0;
    rig.comm.Device.clear();
    rig.comm.Open();
    UnitSession session;
    QuietSearch search;
    // The session starts as the program would, with "-com" and the simulator's device path, so
    // StatusOnlyControl's socket is named for that path.
    ASSERT_TRUE(session.start({"-com", rig.sim.devicePath()}, search));
    ASSERT_TRUE(session.connected());
    StatusOnlyControl control(session, "Tlq");
    ASSERT_FALSE(control.socketName().isEmpty());

    // This uses the same threaded askLocal pattern as above. Each answer must come from a served
    // socket.
    auto ask = [&](const QByteArray& line) {
        Asked asked;
        QEventLoop loop;
        std::thread t([&] {
            asked = askLocal(control.socketName(), line, 20000);
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        t.join();
        EXPECT_TRUE(asked.served);
        return asked.answer;
    };
    rig.sim.clearTranscript();
    const QByteArray status = ask("STATUS\n");
    EXPECT_TRUE(status.startsWith("OK QOR digital | firmware 2.16 | preset 1 ")) << status.toStdString();
    EXPECT_TRUE(status.endsWith("| card present | from Tlq (" + rig.sim.devicePath().toUtf8() + ")")) << status.toStdString();
    // The frame count after STATUS is kept so the refused RECALL can be shown to send nothing
    // more.
    const int frames = inFrames(rig);
    EXPECT_EQ(ask("RECALL 12\n"), "ERR Tlq takes STATUS only; recall presets with the remote panel or qorctl");
    EXPECT_EQ(inFrames(rig), frames);
}
