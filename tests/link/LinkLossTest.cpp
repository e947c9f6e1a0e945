// The link when the device goes away and comes back, and background waits holding the
// user's input: in-memory ports with a virtual clock.
#include "Hex.h"
#include "link/BackgroundWait.h"
#include "link/UnitSession.h"
#include "link/Comm.h"
#include "link/Commands.h"
#include "link/FakePort.h"
#include "link/Frame.h"
#include "link/Reconnect.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A TComm on COM1 of a line with the devices COM1 to COM3; the unit answers on COM1.
class LinkLoss : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QOR_PORT_DIR", "/qor-test-ports");
        line = std::make_shared<FakeLine>();
        for (int n = 1; n <= 3; ++n) line->devices[portDevice(n)] = FakeDevice{};
        unit().respond = [this](const QByteArray& w) -> QByteArray {
            if (w == "Start") return {};
            ++frames;
            if (silent) return {};
            const auto p = frame::decode(w);
            return p && Cmd::isDataRequest(uint8_t(p->at(0))) ? frame::answer("QOR digital") : hex("06");
        };
        comm.setPortFactory(FakePort::factory(line));
        comm.setPort(comm.newPort());
        comm.Com = 1;
        comm.Open();
        line->writes.clear();
    }
    void TearDown() override { qunsetenv("QOR_PORT_DIR"); }
    FakeDevice& unit() { return line->devices[portDevice(1)]; }

    std::shared_ptr<FakeLine> line;
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    int frames = 0;
    bool silent = false;
};

// Wherever the device goes, the transaction ends at once with State 20 and nothing more
// is written or waited for; the loss is announced and reported exactly once.
TEST_F(LinkLoss, UnplugEndsEveryTransactionAtOnce)
{
    struct Case {
        const char* where;
        QByteArray payload;
        bool duringWait;  // unplugged while the answer is awaited, else before the send
    } cases[] = {
        {"plain command, waiting", Cmd::single(Cmd::KeepAlive), true},
        {"data request, waiting", Cmd::memRead(0x5C000), true},
        {"plain command, before", Cmd::memWrite(0x5C010, QByteArray(10, 1)), false},
        {"data request, before", Cmd::single(Cmd::Identify), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        unit().unplugged = false;
        comm.Open();
        ASSERT_FALSE(comm.lost());
        line->writes.clear();
        QSignalSpy lostSignal(&comm, &TComm::linkLost);
        silent = true;
        line->duringWait = [&] { unit().unplugged = true; };
        if (!c.duringWait) {
            line->duringWait = nullptr;
            unit().unplugged = true;
        }
        const qint64 t0 = line->nowUs;
        const int result = SendUntil(comm, c.payload, 4, TComm::Acknowledged);
        line->duringWait = nullptr;
        EXPECT_EQ(result, 1);
        EXPECT_EQ(comm.State, TComm::OpenFailed);
        EXPECT_TRUE(comm.lost());
        EXPECT_FALSE(comm.waiting());
        EXPECT_LE(line->nowUs - t0, 1000) << "waited on a device that is gone";
        EXPECT_EQ(line->writes.size(), c.duringWait ? 1u : 0u);
        EXPECT_EQ(lostSignal.count(), 1);
        EXPECT_TRUE(comm.takeLossReport());
        EXPECT_FALSE(comm.takeLossReport());
        // Later commands write nothing and wait for nothing.
        const qint64 t1 = line->nowUs;
        line->writes.clear();
        EXPECT_EQ(SendUntil(comm, Cmd::single(Cmd::GetVersion), 3, TComm::Answered), 1);
        EXPECT_EQ(line->nowUs, t1);
        EXPECT_TRUE(line->writes.empty());
        EXPECT_EQ(lostSignal.count(), 1);
    }
}

// The reconnect probe: one port a tick, in turn, until the unit answers Identify there;
// then the link works again and a new loss is reported anew.
TEST_F(LinkLoss, ReconnectProbesInTurnUntilTheUnitAnswers)
{
    unit().unplugged = true;
    comm.Send(Cmd::single(Cmd::KeepAlive));
    ASSERT_TRUE(comm.lost());
    ASSERT_TRUE(comm.takeLossReport());
    token.release();  // the probes are the reconnect's own background transactions
    Reconnect reconnect(comm);
    QSignalSpy found(&reconnect, &Reconnect::found);
    reconnect.start({{3, {}}, {1, {}}});
    EXPECT_TRUE(reconnect.active());
    // COM3 exists but nothing answers there; COM1 is still unplugged.
    line->devices[portDevice(3)].respond = [](const QByteArray&) { return QByteArray(); };
    line->writes.clear();
    EXPECT_FALSE(reconnect.probe());  // COM3: one Identify, one answer window
    EXPECT_EQ(line->payloads(portDevice(3)), QList<QByteArray>{Cmd::single(Cmd::Identify)});
    EXPECT_FALSE(reconnect.probe());  // COM1: cannot be opened
    EXPECT_TRUE(line->payloads(portDevice(1)).isEmpty());
    EXPECT_EQ(found.count(), 0);

    unit().unplugged = false;  // plugged in again
    EXPECT_FALSE(reconnect.probe());  // COM3's turn
    EXPECT_TRUE(reconnect.probe());   // COM1 answers
    ASSERT_EQ(found.count(), 1);
    EXPECT_TRUE(found.at(0).at(0).toBool());
    EXPECT_FALSE(reconnect.active());
    EXPECT_FALSE(comm.lost());
    EXPECT_EQ(comm.Com, 1);
    token = SessionToken::join(comm);
    comm.Send(Cmd::single(Cmd::KeepAlive));
    EXPECT_EQ(comm.State, TComm::Acknowledged);

    unit().unplugged = true;
    comm.Send(Cmd::single(Cmd::KeepAlive));
    EXPECT_TRUE(comm.takeLossReport());
}

// A session counts a reconnect when its gate opens again after a lost line, not when it
// first finds the unit.
TEST_F(LinkLoss, TheSessionCountsReconnectsAfterALoss)
{
    token.release();
    UnitSession session;
    session.comm.setPortFactory(FakePort::factory(line));
    session.comm.setPort(session.comm.newPort());
    session.comm.Com = 1;
    session.comm.Open();
    session.setConnected(true);
    EXPECT_EQ(session.comm.counters().reconnects, 0u);
    for (quint64 loss = 1; loss <= 2; ++loss) {
        unit().unplugged = true;
        {
            SessionToken t = SessionToken::take(session.comm);
            session.comm.Send(Cmd::single(Cmd::KeepAlive));
        }
        QCoreApplication::processEvents();  // the loss is handled after the wait
        ASSERT_FALSE(session.connected());
        EXPECT_EQ(session.comm.counters().reconnects, loss - 1);
        unit().unplugged = false;
        ASSERT_TRUE(session.reconnect.probe());
        EXPECT_TRUE(session.connected());
        EXPECT_EQ(session.comm.counters().reconnects, loss);
    }
}

// Input that arrives while a background transaction waits is handled after it, in
// order; input during the user's own transaction reaches its handler at once.
TEST_F(LinkLoss, BackgroundWaitHoldsUserInputUntilItEnds)
{
    QLineEdit edit;
    edit.show();
    silent = true;
    struct Case {
        const char* what;
        bool background;
        QString typedInside;  // the text the wait saw
    } cases[] = {{"keep-alive", true, ""}, {"user's own", false, "ab"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit.clear();
        QString seen = "-";
        bool holding = false;
        line->duringWait = [&] {
            if (seen != "-") return;
            QTest::keyClicks(&edit, "ab");
            QTest::mouseClick(&edit, Qt::LeftButton);
            seen = edit.text();
            holding = BackgroundWait::holding();
        };
        if (c.background) {
            BackgroundWait wait;
            comm.Send(Cmd::single(Cmd::KeepAlive));
        } else {
            comm.Send(Cmd::single(Cmd::KeepAlive));
        }
        line->duringWait = nullptr;
        EXPECT_EQ(seen, c.typedInside);
        EXPECT_EQ(holding, c.background);
        EXPECT_FALSE(BackgroundWait::holding());
        QCoreApplication::processEvents();
        EXPECT_EQ(edit.text(), "ab") << "typed keys lost";
    }
}

} // namespace
