// `qorctl serve` as a service runs it, against the simulator on a pty: qorctl's own recall
// and status go through it, a pulled cable is survived, and a flood of TCP connections
// does not stop the keep-alive.
#include "Waiting.h"
#include "../QorctlJsonSchema.h"
#include "../presets/SimRig.h"

#include "presets/PresetRecall.h"

#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace qor;

namespace {

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct ServeRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    PresetMemory onUnit = asWritten(sampleUnitMemory());
    QProcess serve;
    QString log;
    quint16 port = freePort();

    ServeRig()
    {
        QString error;
        EXPECT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
        putOnUnit(sim, onUnit);
        serve.setProcessEnvironment(env());
        QObject::connect(&serve, &QProcess::readyReadStandardError,
                         [this] { log += QString::fromLocal8Bit(serve.readAllStandardError()); });
        serve.start(qorctlPath(), {"-com", "3", "serve", "--listen", QStringLiteral("127.0.0.1:%1").arg(port)});
        EXPECT_TRUE(waitForLog("listening on 127.0.0.1:")) << log.toStdString();
    }
    ~ServeRig()
    {
        serve.terminate();
        if (!serve.waitForFinished(5000)) serve.kill();
    }
    static QString qorctlPath() { return qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl"; }
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QOR_PORT_DIR", dir.path());
        return e;
    }
    bool waitForLog(const QString& text, int ms = 10000)
    {
        return waitUntil([&] { return log.contains(text); }, ms);
    }
    // qorctl run beside the service; the event loop goes on meanwhile (the service logs).
    QorctlResult qorctl(const QStringList& args) { return qorctlBeside(env(), args); }
    QString name(int displayIndex) const
    {
        return presetNumberText(displayIndex) + " " +
               QString::fromStdString(onUnit.presets[DisplayToRecord(displayIndex)].name());
    }
    int keepAlives() const
    {
        int n = 0;
        for (const auto& f : sim.transcript())
            n += f.direction == qorsim::Frame::In && !f.payload.isEmpty() && uint8_t(f.payload[0]) == 0x36;
        return n;
    }
};

} // namespace

TEST(QorctlServe, RecallAndStatusGoThroughTheService)
{
    ServeRig rig;
    auto r = rig.qorctl({"recall", "12"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, rig.name(11) + "\n");
    EXPECT_TRUE(rig.waitForLog("recall 12 from socket: OK " + rig.name(11))) << rig.log.toStdString();
    r = rig.qorctl({"status"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("Card: present\nAnswered by: service (COM3)\n")) << r.out.toStdString();
    r = rig.qorctl({"recall", "A"});
    EXPECT_EQ(r.out, rig.name(100) + "\n");
    // A refusal from the unit comes back as the service's ERR, with exit status 1.
    rig.sim.setUnitMemory(qorsim::PresetRecordsAddress + 22 * 128, QByteArray(128, char(0xFF)));
    r = rig.qorctl({"recall", "12"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("qorctl: recall 12: preset 12 is empty on the unit; nothing sent")) << r.err.toStdString();
}

TEST(QorctlServe, APulledCableIsFoundAgainAndTheNextRecallWorks)
{
    ServeRig rig;
    rig.sim.unplug(3000);
    EXPECT_TRUE(rig.waitForLog("Connection to the QOR digital lost.")) << rig.log.toStdString();
    // While the cable is out: a clear refusal, not a hang.
    auto r = rig.qorctl({"recall", "12"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString() << rig.log.toStdString();
    EXPECT_TRUE(r.err.contains("qorctl: recall 12: ")) << r.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return rig.sim.pluggedIn(); }, 6000));
    EXPECT_TRUE(rig.waitForLog("unit found again on COM3")) << rig.log.toStdString();
    r = rig.qorctl({"recall", "12"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << rig.log.toStdString();
    EXPECT_EQ(r.out, rig.name(11) + "\n");
}

TEST(QorctlServe, AHundredConnectionsDoNotStopTheKeepAlive)
{
    ServeRig rig;
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 100; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QHostAddress::LocalHost, rig.port);
    }
    const int before = rig.keepAlives();
    waitUntil([] { return false; }, 3500);
    EXPECT_GE(rig.keepAlives() - before, 2);
    // Silent connections make room for newer ones: they cannot hold the slots.
    EXPECT_TRUE(rig.log.contains("closed: no request yet, and a newer connection came")) << rig.log.toStdString();
    // Once the flood has gone, a client gets in and has its recall answered (the service
    // may take a moment to see all of them close).
    flood.clear();
    QByteArray got;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpSocket c;
        got.clear();
        QObject::connect(&c, &QTcpSocket::readyRead, [&] { got += c.readAll(); });
        c.connectToHost(QHostAddress::LocalHost, rig.port);
        waitUntil([&] { return c.state() == QAbstractSocket::ConnectedState || !got.isEmpty(); }, 3000);
        c.write("RECALL 12\n");
        waitUntil([&] { return got.contains('\n'); }, 20000);
        if (!got.startsWith("ERR busy: too many clients")) break;
        waitUntil([] { return false; }, 200);
    }
    EXPECT_EQ(got, "OK " + rig.name(11).toUtf8() + "\n");
}

TEST(QorctlServe, NamesWithControlCharactersReachNoTerminalRaw)
{
    ServeRig rig;
    // A name with a colour escape, a C1 CSI and a bell, with a valid record around it.
    rig.onUnit.presets[DisplayToRecord(1)].setName("\x1b[31mRD\x9b" "2J\x07");
    putOnUnit(rig.sim, rig.onUnit);
    const auto r = rig.qorctl({"recall", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "2 \\x1b[31mRD\\x9b2J\\x07\n");
    EXPECT_TRUE(rig.waitForLog("recall 2 from socket: OK 2 \\x1b[31mRD\\x9b2J\\x07")) << rig.log.toStdString();
    EXPECT_FALSE(rig.log.contains(QChar(0x1b)) || rig.log.contains(QChar(0x9b)));
}

// A port the service holds: a second service says who holds it and ends, instead of
// looking for the unit every second; other commands name the service too.
TEST(QorctlServe, ASecondServiceOnTheHeldPortSaysWhoHoldsItAndEnds)
{
    ServeRig rig;
    const QString holder = QStringLiteral("COM3 is in use by qorctl serve (pid %1): recall and status go through it; "
                                          "stop it for other commands.")
                               .arg(rig.serve.processId());
    auto r = rig.qorctl({"serve"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qorctl: serve: " + holder + "\n");
    r = rig.qorctl({"identify"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "QOR Communication Problem: " + holder + "\n");
    EXPECT_EQ(rig.serve.state(), QProcess::Running);
}

// The --json answers through the service name it, in the same schema as the unit's.
TEST(QorctlServe, JsonAnswersNameTheService)
{
    ServeRig rig;
    auto r = rig.qorctl({"recall", "--json", "12"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonObject o = qorjson::expectSchema(r.out, qorjson::Kind::Recall);
    EXPECT_EQ(QJsonValue(o["answeredBy"]), QJsonValue("service"));
    EXPECT_EQ(QJsonValue(o["port"]), QJsonValue("COM3"));
    EXPECT_EQ(o["preset"].toObject(),
              QJsonObject({{"number", "12"}, {"name", rig.name(11).mid(3)}}));
    r = rig.qorctl({"status", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    o = qorjson::expectSchema(r.out, qorjson::Kind::Status);
    EXPECT_EQ(QJsonValue(o["answeredBy"]), QJsonValue("service"));
    EXPECT_EQ(QJsonValue(o["port"]), QJsonValue("COM3"));
    EXPECT_EQ(QJsonValue(o["card"]), QJsonValue(true));
    // The service's ERR: the same failure form as the unit's.
    rig.sim.setUnitMemory(qorsim::PresetRecordsAddress + 22 * 128, QByteArray(128, char(0xFF)));
    r = rig.qorctl({"recall", "--json", "12"});
    EXPECT_EQ(r.exitCode, 1);
    o = qorjson::expectSchema(r.out, qorjson::Kind::Recall);
    EXPECT_EQ(QJsonValue(o["error"].toObject()["cause"]), QJsonValue("rejected"));
    EXPECT_EQ(o["error"].toObject()["message"].toString() + "\n", r.err);
}

// Several units in one service: TCP requests name their unit, each log line its unit, and a
// unit whose port another program holds is left out while the others are served.
TEST(QorctlServe, SeveralUnitsAreServedByName)
{
    ServeRig first;  // holds COM3 with its own service
    qorsim::Simulator second;
    QString error;
    ASSERT_TRUE(second.start(first.dir.path(), 4, &error)) << error.toStdString();
    putOnUnit(second, first.onUnit);
    const quint16 port = freePort();
    QProcess serve;
    serve.setProcessEnvironment(first.env());
    QString log;
    QObject::connect(&serve, &QProcess::readyReadStandardError, [&] { log += QString::fromLocal8Bit(serve.readAllStandardError()); });
    serve.start(ServeRig::qorctlPath(), {"serve", "--unit", "studio1=COM3", "--unit", "studio2=4", "--listen",
                                         QStringLiteral("127.0.0.1:%1").arg(port)});
    ASSERT_TRUE(waitUntil([&] { return log.contains("listening on"); }, 20000)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("qorctl serve: studio1: COM3 is in use by qorctl serve (pid %1)")
                                 .arg(first.serve.processId())))
        << log.toStdString();
    EXPECT_TRUE(log.contains("qorctl serve: studio2: unit found on COM4")) << log.toStdString();

    QTcpSocket c;
    QByteArray got;
    QObject::connect(&c, &QTcpSocket::readyRead, [&] { got += c.readAll(); });
    c.connectToHost(QHostAddress::LocalHost, port);
    struct Row {
        QByteArray line;
        QByteArray answer;
    } rows[] = {
        {"RECALL studio2 12\n", "OK " + first.name(11).toUtf8() + "\n"},
        {"RECALL 12\n", "ERR name the unit (RECALL NAME N, STATUS NAME); units here: studio2\n"},
        {"STATUS studio1\n", "ERR no unit named \"studio1\" here; units: studio2\n"},
        {"RECALL studio3 1\n", "ERR no unit named \"studio3\" here; units: studio2\n"},
    };
    for (const Row& row : rows) {
        got.clear();
        c.write(row.line);
        ASSERT_TRUE(waitUntil([&] { return got.endsWith('\n'); }, 20000)) << row.line.toStdString();
        EXPECT_EQ(got, row.answer) << row.line.toStdString();
    }
    EXPECT_TRUE(log.contains("qorctl serve: studio2: recall 12 from tcp 127.0.0.1:")) << log.toStdString();
    serve.terminate();
    EXPECT_TRUE(serve.waitForFinished(10000));
}
