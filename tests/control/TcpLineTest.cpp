// The unit behind a serial device server (tcp://HOST:PORT), here the simulator's TCP
// bridge on loopback: the same frames, time-outs and lost-line handling as on a pty.
#include "Waiting.h"
#include "../presets/SimRig.h"

#include "link/PortSearch.h"
#include "link/Commands.h"
#include "link/UnitSession.h"
#include "presets/PresetRecall.h"
#include "sim/TcpBridge.h"

#include <QEventLoop>
#include <QTimer>

using namespace qor;

namespace {

struct TcpRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    qorsim::TcpBridge bridge;
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    LinkGate gate{comm};
    PresetMemory memory;
    RecordingUi ui;
    UnitOperations ops{gate, memory, ui};
    PresetMemory onUnit = asWritten(sampleUnitMemory());

    TcpRig()
    {
        QString error;
        EXPECT_TRUE(sim.start(dir.path(), 7, &error)) << error.toStdString();
        putOnUnit(sim, onUnit);
        EXPECT_TRUE(bridge.start("127.0.0.1", 0, sim.devicePath(), &error)) << error.toStdString();
    }
    QString device() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(bridge.port()); }
    bool open()
    {
        comm.Device = device();
        comm.Repeat = 3;
        comm.Open();
        gate.connected = comm.isOpen();
        return comm.isOpen();
    }
    std::vector<QByteArray> received() const
    {
        std::vector<QByteArray> out;
        for (const auto& f : sim.transcript())
            if (f.direction == qorsim::Frame::In) out.push_back(f.payload);
        return out;
    }
};

struct TcpFault {
    const char* what;
    qorsim::Faults faults;
    bool recalled;
    const char* message;  // part of the failure text
    bool lost;
    bool framesOfAClick = false;  // exactly what the panel sends (no repeats on this line)
};
void PrintTo(const TcpFault& c, std::ostream* os) { *os << c.what; }

class TcpLine : public ::testing::TestWithParam<TcpFault> {};

} // namespace

TEST_P(TcpLine, RecallAsOnASerialLine)
{
    const TcpFault& c = GetParam();
    TcpRig rig;
    ASSERT_TRUE(rig.open()) << rig.comm.port()->errorString().toStdString();
    rig.sim.setFaults(c.faults);
    const RecallOutcome o = recallFromUnit(rig.ops, 11);
    EXPECT_EQ(o.ok, c.recalled) << o.text.toStdString();
    EXPECT_TRUE(o.text.contains(QString::fromLatin1(c.message))) << o.text.toStdString();
    EXPECT_EQ(rig.comm.lost(), c.lost);
    if (c.framesOfAClick) {
        // The frames of a click on the row, as the panel sends them on a pty.
        SimRig panel;
        panel.memory = rig.onUnit;
        panel.memory.currentPreset = DisplayToRecord(11);
        panel.ops.ActivatePreset();
        const auto click = panel.received();
        const auto sent = rig.received();
        ASSERT_GE(sent.size(), click.size());
        EXPECT_EQ(std::vector<QByteArray>(sent.end() - long(click.size()), sent.end()), click);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, TcpLine, ::testing::Values(
    TcpFault{"good line", {}, true, "12 Voice 978", false, true},
    TcpFault{"silent unit", {.silent = true}, false, "the unit did not answer reading the preset area header", false},
    TcpFault{"refusing unit", {.refuse = true}, false, "the unit refused to read the preset area header", false},
    TcpFault{"hang-up while reading", {.hangUpAfter = 4}, false, "Connection to the QOR digital lost.", true},
    TcpFault{"hang-up during the activation", {.hangUpAfter = 20}, false, "Connection to the QOR digital lost.", true},
    TcpFault{"late keep-alive answer", {.answerDelayMs = {{0x36, 600}}}, true, "12 Voice 978", false}));

TEST(TcpLineSession, AClosedConnectionIsThePulledCableAndTheUnitIsFoundAgain)
{
    TcpRig rig;
    UnitSession session;
    QuietSearch search;
    // The simulator's bridge serves one connection at a time; the search's trial
    // connection may still hold it when the session connects (a race of the test's
    // stand-in, not of the link): search again, as a user would.
    for (int i = 0; i < 3 && !session.connected(); ++i)
        ASSERT_TRUE(session.start({"-com", rig.device()}, search));
    ASSERT_TRUE(session.connected());
    int losses = 0;
    session.tellLoss = [&] { ++losses; };
    session.reconnect.intervalMs = 100;
    rig.sim.unplug(400);
    // The loss shows at the next transaction (here the keep-alive the test sends).
    SessionToken token = SessionToken::take(session.comm);
    SendUntil(session.gate, QByteArray(1, char(0x36)), 1, TComm::Acknowledged);
    token.release();
    EXPECT_TRUE(waitUntil([&] { return !session.connected(); }, 3000));
    EXPECT_TRUE(waitUntil([&] { return session.connected(); }, 5000));
    EXPECT_EQ(losses, 1);
    PresetMemory memory;
    RecordingUi ui;
    UnitOperations ops(session.gate, memory, ui);
    SessionToken again = SessionToken::take(session.comm);
    EXPECT_TRUE(recallFromUnit(ops, 11).ok);
}

TEST(TcpLineSession, TheBridgeListensOnLoopbackOnly)
{
    qorsim::TcpBridge bridge;
    QString error;
    EXPECT_FALSE(bridge.start("0.0.0.0", 0, "/nonexistent", &error));
    EXPECT_TRUE(error.contains("not a loopback address")) << error.toStdString();
    EXPECT_FALSE(bridge.start("192.0.2.1", 0, "/nonexistent", &error));
    EXPECT_TRUE(bridge.start("127.0.0.1", 0, "/nonexistent", &error));
}
