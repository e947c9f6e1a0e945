// `qorctl serve` as a service runs it, against the simulator on a pty: its audit log, and
// with --http the page's API: it shows the unit, an operator's recall plays the preset on the
// unit, a viewer's is refused with nothing sent, and the audit log holds both.
#include "../control/Waiting.h"
#include "../presets/SimRig.h"

#include "presets/PresetRecall.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/stat.h>

using namespace qor;

namespace {

// The two tokens written into the service's token file: kOperator belongs to studio-pc with the
// operator role, kViewer to lobby with the viewer role.
const QByteArray kOperator = "91aa3e4f5a6b7c8d9e0f1a2b3c4d5e6f";
const QByteArray kViewer = "0c7d52e1f0a9b8c7d6e5f4a3b2c1d0e9";

// Listening on port 0 lets the system pick an unused loopback port; the server closes when s goes
// out of scope, leaving the port for qorctl.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// One request on a connection of its own, read until the server closes it.
HttpAnswer http(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& token,
                const QByteArray& body = {})
{
    // Each call opens its own connection; Connection: close makes the server end it, and that end
    // is how the wait knows the reply is whole.
    QTcpSocket socket;
    QByteArray got;
    // Bytes are gathered as they arrive, so none are lost when the socket closes.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { got += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
    // An empty token sends no Authorization header: an anonymous request.
    if (!token.isEmpty()) head += "Authorization: Bearer " + token + "\r\n";
    // Only POST carries a body, and its Content-Length tells the server where the request ends.
    if (method == "POST") head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(head + "\r\n" + body);
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 30000);
    // Takes up any bytes still buffered after the last readyRead.
    got += socket.readAll();
    const qsizetype split = got.indexOf("\r\n\r\n");
    HttpAnswer answer;
    // In "HTTP/1.1 200 OK" the status takes bytes 9 to 11; when no reply came, got is empty and
    // toInt gives 0.
    answer.status = got.mid(9, 3).toInt();
    // The body is everything after the blank line; with no blank line it is empty.
    answer.body = split < 0 ? QByteArray() : got.mid(split + 4);
    return answer;
}

// Starts the simulator, writes its preset memory and a token file into a temporary folder,
// launches qorctl serve against it, and waits for the line serve prints when it is ready.
struct HttpServeRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    // Kept so that a test can compare the preset name the service reports with what the unit
    // holds.
    PresetMemory onUnit = asWritten(sampleUnitMemory());
    QProcess serve;
    QString log;
    // Chosen before the process starts, so the same port is passed to --http and used by the
    // requests.
    quint16 port = freePort();

    explicit HttpServeRig(bool withHttp = true)
    {
        QString error;
        // The simulator's pty for port 3 lives in dir; QOR_PORT_DIR below points qorctl at the
        // same folder, so -com 3 reaches it.
        EXPECT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
        putOnUnit(sim, onUnit);
        const QString tokens = dir.filePath("tokens");
        QFile f(tokens);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // One line per token: name, role, token.
        f.write("studio-pc operator " + kOperator + "\nlobby viewer " + kViewer + "\n");
        f.close();
        ::chmod(QFile::encodeName(tokens).constData(), 0600);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QOR_PORT_DIR", dir.path());
        serve.setProcessEnvironment(e);
        // stderr is added to log as it comes, so the wait below and every failure message can read
        // it.
        QObject::connect(&serve, &QProcess::readyReadStandardError,
                         [this] { log += QString::fromLocal8Bit(serve.readAllStandardError()); });
        QStringList args{"-com", "3", "serve", "--state-dir", dir.filePath("state")};
        // Without --http, serve only starts its audit log, so the constructor waits for a
        // different line in each mode.
        if (withHttp) args << "--http" << QStringLiteral("127.0.0.1:%1").arg(port) << "--token-file" << tokens;
        serve.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", args);
        EXPECT_TRUE(waitUntil([&] { return log.contains(withHttp ? "web page on http://127.0.0.1:" : "audit log: "); }, 20000))
            << log.toStdString();
    }
    ~HttpServeRig()
    {
        // terminate asks serve to stop; kill follows only if it has not exited after 5 s.
        serve.terminate();
        if (!serve.waitForFinished(5000)) serve.kill();
    }
    QByteArray auditLines() const
    {
        // audit.log lies inside the --state-dir folder; until it is written the result is empty.
        QFile audit(dir.filePath("state/audit.log"));
        return audit.open(QIODevice::ReadOnly) ? audit.readAll() : QByteArray();
    }
    bool activated() const
    {
        // A transcript frame containing "plays" is taken as the sign that a recall reached the
        // unit.
        for (const auto& f : sim.transcript())
            if (f.text.contains("plays")) return true;
        return false;
    }
};

TEST(ServeAudit, EveryRecallOfTheServiceIsOneLineInItsStateFolder)
{
    // No --http: only the audit log of a running service is under test.
    HttpServeRig rig(false);
    EXPECT_TRUE(rig.log.contains("audit log: " + rig.dir.filePath("state/audit.log"))) << rig.log.toStdString();
    QProcess recall;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QOR_PORT_DIR", rig.dir.path());
    recall.setProcessEnvironment(e);
    // Two separate qorctl recall runs, one after the other; each is waited for until it exits.
    for (const char* preset : {"12", "101"}) {
        recall.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", {"-q", "-com", "3", "recall", preset});
        waitUntil([&] { return recall.state() == QProcess::NotRunning; }, 30000);
    }
    // serve writes the line after it answers, so the test waits for it rather than reading at
    // once.
    ASSERT_TRUE(waitUntil([&] { return rig.auditLines().contains("recall 12"); }, 5000)) << rig.log.toStdString();
    // trimmed drops the final newline, so split gives exactly one item per line.
    const QList<QByteArray> lines = rig.auditLines().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << rig.auditLines().constData();  // 101 is no preset: refused by qorctl, never asked
    const QJsonObject entry = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(entry.value("unit").toString(), "unit");
    EXPECT_EQ(entry.value("source").toString(), "socket");
    EXPECT_EQ(entry.value("result").toString(), "ok");
    EXPECT_TRUE(entry.value("text").toString().startsWith("12 ")) << lines[0].constData();
}

TEST(ServeHttp, ShowsTheUnitRecallsForAnOperatorAndRefusesAViewerWithNothingSent)
{
    HttpServeRig rig;
    QJsonObject unit;
    // The service connects to the unit after it starts, so /api/units is polled as the viewer
    // until the first unit reports connected, for up to 20 s.
    ASSERT_TRUE(waitUntil([&] {
        const QJsonArray units = QJsonDocument::fromJson(http(rig.port, "GET", "/api/units", kViewer).body).array();
        unit = units.isEmpty() ? QJsonObject() : units[0].toObject();
        return unit.value("connected").toBool();
    }, 20000)) << rig.log.toStdString();
    EXPECT_EQ(unit.value("unit").toString(), "unit");
    EXPECT_EQ(unit.value("where").toString().toStdString(), "COM3");

    // A viewer may look, not recall: refused before anything reaches the line.
    rig.sim.clearTranscript();
    const HttpAnswer refused = http(rig.port, "POST", "/api/units/unit/recall", kViewer, R"({"preset":"12"})");
    EXPECT_EQ(refused.status, 403) << refused.body.constData();
    // A 1.5 s pause with nothing to wait for, giving a recall sent by mistake time to appear in
    // the transcript.
    waitUntil([] { return false; }, 1500);
    EXPECT_FALSE(rig.activated());
    // Still preset 1, the one active before the refused request.
    EXPECT_EQ(rig.sim.activeNumber(), 1);

    const HttpAnswer played = http(rig.port, "POST", "/api/units/unit/recall", kOperator, R"({"preset":"12"})");
    EXPECT_EQ(played.status, 200) << played.body.constData() << rig.log.toStdString();
    // Index 11 is preset 12; the expected text is its number followed by the name stored on the
    // unit.
    const QString name = presetNumberText(11) + " " + QString::fromStdString(rig.onUnit.presets[DisplayToRecord(11)].name());
    EXPECT_EQ(QJsonDocument::fromJson(played.body).object().value("text").toString(), name);
    EXPECT_TRUE(rig.activated());
    EXPECT_EQ(rig.sim.activeArea(), 0);
    // Area 0, preset 12: the operator's recall changed what the simulator plays.
    EXPECT_EQ(rig.sim.activeNumber(), 12);

    const QByteArray lines = rig.auditLines();
    // The audit log holds both: the viewer lobby refused, and the operator's recall 12 with result
    // ok.
    EXPECT_TRUE(lines.contains(R"("who":"lobby")") && lines.contains(R"("result":"refused")")) << lines.constData();
    EXPECT_TRUE(lines.contains(R"("request":"recall 12","result":"ok")")) << lines.constData();
}

// What serve refuses before it opens anything: the page on another address than loopback
// without tokens, TLS half given, page options without --http.
TEST(ServeHttp, RefusesOptionsThatWouldExposeThePage)
{
    // Each case gives serve's extra options and text that its error output must contain; every
    // case must exit with status 2.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--http", "0.0.0.0:8080"}, "0.0.0.0 is not a loopback address: serving the page there needs --token-file"},
        {{"--http", "127.0.0.1:8080", "--tls-cert", "/tmp/cert.pem"}, "--tls-cert and --tls-key go together"},
        {{"--tls-cert", "/tmp/c.pem", "--tls-key", "/tmp/k.pem"}, "--http-host, --tls-cert and --tls-key go with --http"},
        {{"--http-host", "studio.example"}, "go with --http"},
        {{"--http", "127.0.0.1:99999"}, "--http: "},
        {{"--token-file", "/tmp/tokens"}, "--token-file goes with --listen or --http"},
    };
    for (const auto& c : cases) {
        QProcess p;
        // -com names a path that cannot be opened, so nothing real is touched even if a case got
        // past the option checks.
        p.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", QStringList{"-com", "/dev/null/none", "serve"} + c.args);
        ASSERT_TRUE(p.waitForFinished(10000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Exit status 2 for every refusal; the arguments in the message tell which case failed.
        EXPECT_EQ(p.exitCode(), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_FALSE(err.contains("audit log")) << err.toStdString();  // refused before anything started
    }
}

} // namespace
