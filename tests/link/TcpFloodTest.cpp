// A device server that floods (the simulator's TCP bridge with its flood on): the port
// holds a few KB at most, drops the connection as a pulled cable, says so once, and the
// session finds the unit again once the flood stops.
#include "link/Comm.h"
#include "link/Commands.h"
#include "link/PortSearch.h"
#include "link/UnitSession.h"
#include "sim/Simulator.h"
#include "sim/TcpBridge.h"
#include "support/ProcessMemory.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

template <class F>
bool waitFor(F done, int ms)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!done() && deadline.isActive()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Warnings the program logs meanwhile.
class WarningLog {
public:
    WarningLog()
    {
        lines_ = &lines;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) lines_->append(text);
        });
    }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    int count(const QString& part) const { return int(lines.filter(part).size()); }
    QStringList lines;

private:
    static inline QStringList* lines_ = nullptr;
    QtMessageHandler previous_;
};

const QString floodWarning = QStringLiteral("the device server sends more than the unit ever answers");

struct FloodRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    qorsim::TcpBridge bridge;
    qint64 idleKb = 0;

    FloodRig()
    {
        QString error;
        EXPECT_TRUE(sim.start(dir.path(), 7, &error)) << error.toStdString();
        EXPECT_TRUE(bridge.start("127.0.0.1", 0, sim.devicePath(), &error)) << error.toStdString();
    }
    QString device() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(bridge.port()); }
    // Waits without running the event loop: nothing of the flood is read meanwhile.
    void startFlood(qint64 bytes = 256ll << 20)
    {
        idleKb = qor::processMemoryKb(0);
        bridge.flood(bytes);
        for (int i = 0; i < 500 && bridge.flooded() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(bridge.flooded(), 0);
    }
    // What the flood left resident in this process, above what it had before.
    qint64 growthMb() const { return (qor::processMemoryKb(0) - idleKb) / 1024; }
};

} // namespace

// Nobody reads (the wait between two frames): the connection holds a few KB, and
// the rest of the flood never leaves the device server.
TEST(TcpFlood, InputNobodyAskedForIsDroppedWithTheConnection)
{
    FloodRig rig;
    WarningLog warnings;
    TComm comm;
    comm.Device = rig.device();
    comm.Open();
    ASSERT_TRUE(comm.isOpen()) << comm.port()->errorString().toStdString();
    rig.startFlood();
    EXPECT_TRUE(waitFor([&] { return comm.lost(); }, 10000));
    EXPECT_TRUE(waitFor([&] { return rig.bridge.floodedConnections() == 1; }, 10000));
    EXPECT_EQ(comm.port()->errorString().toStdString(), floodWarning.toStdString());
    EXPECT_LT(rig.bridge.flooded(), 64ll << 20);
    EXPECT_LT(rig.growthMb(), 64);
    EXPECT_EQ(warnings.count(rig.device() + ": " + floodWarning), 1) << warnings.lines.join('\n').toStdString();
}

// A request under the flood: its answer, if it came, is buried; the transaction ends as on
// a pulled cable, at once, and so do the caller's retries.
TEST(TcpFlood, ATransactionUnderTheFloodEndsAsOnAPulledCable)
{
    FloodRig rig;
    WarningLog warnings;
    TComm comm;
    SessionToken token = SessionToken::join(comm);
    comm.Device = rig.device();
    comm.Open();
    ASSERT_EQ(SendUntil(comm, Cmd::single(Cmd::Identify), Cmd::IdentifyTries, TComm::Answered), 0);
    rig.startFlood();
    EXPECT_NE(SendUntil(comm, Cmd::single(Cmd::Identify), Cmd::IdentifyTries, TComm::Answered), 0);
    EXPECT_EQ(comm.State, TComm::OpenFailed);
    EXPECT_TRUE(comm.lost());
    EXPECT_LT(rig.growthMb(), 64);
    EXPECT_EQ(warnings.count(floodWarning), 1);
}

// Connected, the flood comes: the line is lost (told once), every probe meets the flood
// and drops it (said once in all), and once it stops the unit is found again.
TEST(TcpFlood, TheSessionFindsTheUnitAgainOnceTheFloodStops)
{
    FloodRig rig;
    WarningLog warnings;
    UnitSession session;
    struct : SearchUi {
        void clearLog() override {}
        void addLog(const QString&) override {}
        bool askContinue() override { return true; }
    } search;
    ASSERT_TRUE(session.start({"-com", rig.device()}, search));
    ASSERT_TRUE(session.connected());
    int losses = 0;
    session.tellLoss = [&] { ++losses; };
    session.reconnect.intervalMs = 100;
    rig.startFlood();
    EXPECT_TRUE(waitFor([&] { return !session.connected(); }, 10000));
    // The probe after the loss and two more meet it.
    EXPECT_TRUE(waitFor([&] { return rig.bridge.floodedConnections() >= 3; }, 15000));
    EXPECT_FALSE(session.connected());
    rig.bridge.flood(0);
    EXPECT_TRUE(waitFor([&] { return session.connected(); }, 10000));
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(warnings.count(floodWarning), 1) << warnings.lines.join('\n').toStdString();
    EXPECT_LT(rig.growthMb(), 64);
    SessionToken token = SessionToken::take(session.comm);
    ASSERT_TRUE(token);
    EXPECT_EQ(SendUntil(session.comm, Cmd::single(Cmd::Identify), 1, TComm::Answered), 0);
}
