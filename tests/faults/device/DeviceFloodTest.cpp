// A hostile serial device server in front of the unit: it floods whoever connects, as fast
// as they take it, then behaves (the simulator's TCP bridge with its flood on, then off).
// The panel and `qorctl serve` run as processes of their own; what the flood may leave in
// them is read from /proc. Seconds each: label `slow`.
#include "tests/control/Waiting.h"
#include "sim/Simulator.h"
#include "sim/TcpBridge.h"
#include "support/ProcessMemory.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString floodWarning = QStringLiteral("the device server sends more than the unit ever answers");
// Generous: a program holds a few KB of a flood; before the bound it held gigabytes.
constexpr qint64 BoundKb = 64 * 1024;
// What the device server would send; far more than the bound, far less than the machine has.
constexpr qint64 FloodBytes = 512ll << 20;

QString binaryDir()
{
    return qEnvironmentVariable("QOR_BINARY_DIR");
}

// The simulated unit behind the bridge; the unit starts silent when asked to.
struct DeviceServer {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    qorsim::TcpBridge bridge;

    explicit DeviceServer(bool silent)
    {
        QString error;
        EXPECT_TRUE(sim.start(dir.path(), 5, &error)) << error.toStdString();
        sim.setFaults({.silent = silent});
        EXPECT_TRUE(bridge.start("127.0.0.1", 0, sim.devicePath(), &error)) << error.toStdString();
    }
    QString device() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(bridge.port()); }
    // The flood stops and the unit answers.
    void behave()
    {
        bridge.flood(0);
        sim.setFaults({});
    }
};

// A program under test: its output as it comes, its memory, lines to its stdin.
struct Program {
    QProcess process;
    QString out, err;

    Program(const QString& path, const QStringList& args, const QString& workingDir = {})
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { out += QString::fromLocal8Bit(process.readAllStandardOutput()); });
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { err += QString::fromLocal8Bit(process.readAllStandardError()); });
        if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
        process.start(path, args);
        EXPECT_TRUE(process.waitForStarted(10000)) << path.toStdString();
    }
    ~Program()
    {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(5000);
    }
    bool waitForOut(const QString& text, int ms = 20000)
    {
        return waitUntil([&] { return out.contains(text); }, ms);
    }
    bool waitForErr(const QString& text, int ms = 20000)
    {
        return waitUntil([&] { return err.contains(text); }, ms);
    }
    void tell(const QByteArray& line) { process.write(line + '\n'); }
    qint64 kb(const char* field = "VmRSS") const { return qor::processMemoryKb(process.processId(), field); }
    std::string all() const { return (out + "\n--- stderr ---\n" + err).toStdString(); }
};

// The flood meets `connections` connections in all, each dropped by the program.
bool floodMeets(const DeviceServer& server, int connections)
{
    return waitUntil([&] { return server.bridge.floodedConnections() >= connections; }, 30000);
}

} // namespace

// "No QOR digital connected! Continue?" is on screen (the unit is silent) with the connection
// open and nobody reading; the flood comes. The window stays responsive and holds a few KB;
// after Yes the reconnect's probes meet the flood too; once it stops, the unit is found.
TEST(HostileDeviceServer, PanelFloodedDuringTheStartUpQuestion)
{
    DeviceServer server(true);
    Program panel(binaryDir() + "/tests/panel_child", {"-com", server.device()}, binaryDir() + "/skin");
    ASSERT_TRUE(panel.waitForOut("asked\n")) << panel.all();
    const qint64 idleKb = panel.kb();
    server.bridge.flood(FloodBytes);
    ASSERT_TRUE(floodMeets(server, 1)) << panel.all();
    panel.tell("ping");
    EXPECT_TRUE(panel.waitForOut("pong\n")) << panel.all();
    panel.tell("yes");
    EXPECT_TRUE(panel.waitForOut("disconnected\n")) << panel.all();
    EXPECT_TRUE(floodMeets(server, 3)) << panel.all();
    EXPECT_LT(panel.kb("VmHWM") - idleKb, BoundKb);
    EXPECT_LT(server.bridge.flooded(), FloodBytes);
    server.behave();
    EXPECT_TRUE(panel.waitForOut("\nconnected\n")) << panel.all();
    EXPECT_EQ(panel.err.count(floodWarning), 1) << panel.all();
    EXPECT_FALSE(panel.out.contains("message ")) << panel.all();
}

namespace {

struct ServeRow {
    const char* what;
    bool unitAtStart;  // else the unit is silent at first: the flood meets the probes only
    const char* firstLog;
};
void PrintTo(const ServeRow& r, std::ostream* os) { *os << r.what; }

class ServeUnderFlood : public ::testing::TestWithParam<ServeRow> {};

} // namespace

// `qorctl serve` holding the port, flooded while connected and between probes: memory
// stays bounded, the unit is found again once the flood stops, and `qorctl status` goes
// through the service as before.
TEST_P(ServeUnderFlood, FoundAgainOnceTheFloodStops)
{
    const ServeRow& row = GetParam();
    DeviceServer server(!row.unitAtStart);
    const QString qorctl = binaryDir() + "/bin/qorctl";
    Program serve(qorctl, {"-com", server.device(), "serve"});
    ASSERT_TRUE(serve.waitForErr(QString::fromLatin1(row.firstLog) + server.device())) << serve.all();
    const qint64 idleKb = serve.kb();
    server.bridge.flood(FloodBytes);
    EXPECT_TRUE(floodMeets(server, 3)) << serve.all();
    EXPECT_LT(serve.kb("VmHWM") - idleKb, BoundKb);
    EXPECT_LT(server.bridge.flooded(), FloodBytes);
    server.behave();
    EXPECT_TRUE(serve.waitForErr("unit found again on " + server.device())) << serve.all();
    EXPECT_EQ(serve.err.count(floodWarning), 1) << serve.all();
    EXPECT_EQ(serve.err.count("Connection to the QOR digital lost."), row.unitAtStart ? 1 : 0) << serve.all();

    Program status(qorctl, {"-q", "-com", server.device(), "status"});
    EXPECT_TRUE(waitUntil([&] { return status.process.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(status.process.exitCode(), 0) << status.all();
    EXPECT_TRUE(status.out.endsWith("Answered by: service (" + server.device() + ")\n")) << status.all();
}

INSTANTIATE_TEST_SUITE_P(HostileDeviceServer, ServeUnderFlood, ::testing::Values(
    ServeRow{"while connected", true, "qorctl serve: unit found on "},
    ServeRow{"between probes", false, "qorctl serve: no unit on "}),
    [](const auto& info) { return info.param.unitAtStart ? std::string("WhileConnected") : std::string("BetweenProbes"); });
