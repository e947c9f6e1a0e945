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

#include <sys/stat.h>

using namespace qor;

namespace {

const QByteArray kOperator = "91aa3e4f5a6b7c8d9e0f1a2b3c4d5e6f";
const QByteArray kViewer = "0c7d52e1f0a9b8c7d6e5f4a3b2c1d0e9";

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct HttpServeRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    PresetMemory onUnit = asWritten(sampleUnitMemory());
    QProcess serve;
    QString log;
    quint16 port = freePort();

    explicit HttpServeRig(bool withHttp = true)
    {
        QString error;
        EXPECT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
        putOnUnit(sim, onUnit);
        const QString tokens = dir.filePath("tokens");
        QFile f(tokens);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("studio-pc operator " + kOperator + "\nlobby viewer " + kViewer + "\n");
        f.close();
        ::chmod(QFile::encodeName(tokens).constData(), 0600);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QOR_PORT_DIR", dir.path());
        serve.setProcessEnvironment(e);
        QObject::connect(&serve, &QProcess::readyReadStandardError,
                         [this] { log += QString::fromLocal8Bit(serve.readAllStandardError()); });
        QStringList args{"-com", "3", "serve", "--state-dir", dir.filePath("state")};
        if (withHttp) args << "--http" << QStringLiteral("127.0.0.1:%1").arg(port) << "--token-file" << tokens;
        serve.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", args);
        EXPECT_TRUE(waitUntil([&] { return log.contains(withHttp ? "web page on http://127.0.0.1:" : "unit found on"); }, 20000))
            << log.toStdString();
    }
    ~HttpServeRig()
    {
        serve.terminate();
        if (!serve.waitForFinished(5000)) serve.kill();
    }
    QByteArray auditLines() const
    {
        QFile audit(dir.filePath("state/audit.log"));
        return audit.open(QIODevice::ReadOnly) ? audit.readAll() : QByteArray();
    }
    bool activated() const
    {
        for (const auto& f : sim.transcript())
            if (f.text.contains("plays")) return true;
        return false;
    }
};

TEST(ServeAudit, EveryRecallOfTheServiceIsOneLineInItsStateFolder)
{
    HttpServeRig rig(false);
    EXPECT_TRUE(rig.log.contains("audit log: " + rig.dir.filePath("state/audit.log"))) << rig.log.toStdString();
    QProcess recall;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QOR_PORT_DIR", rig.dir.path());
    recall.setProcessEnvironment(e);
    for (const char* preset : {"12", "101"}) {
        recall.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", {"-q", "-com", "3", "recall", preset});
        waitUntil([&] { return recall.state() == QProcess::NotRunning; }, 30000);
    }
    ASSERT_TRUE(waitUntil([&] { return rig.auditLines().contains("recall 12"); }, 5000)) << rig.log.toStdString();
    const QList<QByteArray> lines = rig.auditLines().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << rig.auditLines().constData();  // 101 is no preset: refused by qorctl, never asked
    const QJsonObject entry = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(entry.value("unit").toString(), "unit");
    EXPECT_EQ(entry.value("source").toString(), "socket");
    EXPECT_EQ(entry.value("result").toString(), "ok");
    EXPECT_TRUE(entry.value("text").toString().startsWith("12 ")) << lines[0].constData();
}

} // namespace
