// qorctl log as a user runs it: the audit log's last lines in words or as JSON, from the
// folder given or the service's own, and a folder without a log.
#include "control/AuditLog.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qor::control;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the built qorctl from QOR_BINARY_DIR/bin with TZ set to UTC on a copy of the given
// environment, so the printed times match the expected UTC text on any machine. A run that passes
// 30 s fails the test but still returns whatever output was captured.
CliRun qorctl(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    QProcessEnvironment e = env;
    e.insert("TZ", "UTC");
    p.setProcessEnvironment(e);
    p.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

void fill(AuditLog& log)
{
    const qint64 t = 1797236523120;  // 2026-12-14T08:22:03.120Z
    // The three entries cover the empty fields. The second has no who and no address, and a
    // newline in its detail. The third has no unit.
    ASSERT_TRUE(log.append({t, "studio1", "web", "desk-alice", "10.0.4.7:51544", "recall 12", "ok", "12 News"}));
    ASSERT_TRUE(log.append({t + 1000, "studio2", "tcp", "", "", "recall A", "error", "no smart card in the unit:\npreset A"}));
    ASSERT_TRUE(log.append({t + 2000, "", "api", "", "10.0.4.9:40000", "POST /api/units/studio1/recall", "refused", "wrong role"}));
}

TEST(LogCommand, PrintsTheLastLinesInWordsOneLineEach)
{
    QTemporaryDir dir;
    AuditLog log(dir.path());
    fill(log);
    const CliRun all = qorctl({"log", "--state-dir", dir.path()});
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    // Fields are joined by two spaces and milliseconds are dropped, so t+1000 prints as 08:22:04.
    // An empty who shows as "-" before "@address", and a who and address both empty give a single
    // "-". The newline in a detail is printed as \x0a, which keeps each entry on one line.
    EXPECT_EQ(all.out,
              "2026-12-14 08:22:03  studio1  web  desk-alice@10.0.4.7:51544  recall 12  ok  12 News\n"
              "2026-12-14 08:22:04  studio2  tcp  -  recall A  error  no smart card in the unit:\\x0apreset A\n"
              "2026-12-14 08:22:05  -  api  -@10.0.4.9:40000  POST /api/units/studio1/recall  refused  wrong role\n");
    const CliRun last = qorctl({"log", "--lines", "1", "--state-dir", dir.path()});
    EXPECT_TRUE(last.out.startsWith("2026-12-14 08:22:05  -  api")) << last.out.toStdString();
    EXPECT_EQ(last.out.count('\n'), 1);
}

TEST(LogCommand, AsJsonGivesTheEntriesAsTheyAre)
{
    QTemporaryDir dir;
    AuditLog log(dir.path());
    fill(log);
    const CliRun r = qorctl({"log", "--json", "--lines", "2", "--state-dir", dir.path()});
    EXPECT_EQ(r.exitCode, 0);
    const auto tail = log.tail(2);
    // The JSON output is compared byte for byte with AuditLog::tail. Each stored line is printed
    // unchanged and followed by a newline.
    EXPECT_EQ(r.out.toUtf8(), tail[0] + '\n' + tail[1] + '\n');
}

TEST(LogCommand, ReadsTheServicesFolderAndSaysWhenThereIsNoLog)
{
    QTemporaryDir dir;
    AuditLog log(dir.filePath("qor"));
    fill(log);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // STATE_DIRECTORY is removed, so only XDG_STATE_HOME points at the folder. Without
    // --state-dir, the test expects the three entries to be read from its "qor" subfolder.
    env.remove("STATE_DIRECTORY");
    env.insert("XDG_STATE_HOME", dir.path());
    EXPECT_EQ(qorctl({"log", "--lines", "3"}, env).out.count('\n'), 3);

    QTemporaryDir empty;
    // A folder with no audit.log is not a failure. It exits 0, prints nothing on stdout and names
    // the missing path on stderr.
    const CliRun none = qorctl({"log", "--state-dir", empty.path()});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(none.err.contains("no audit log at " + empty.filePath("audit.log"))) << none.err.toStdString();
    // A zero count, a count that is not a number, and an unknown option each give exit status 2.
    for (const QStringList& bad : {QStringList{"log", "--lines", "0"}, QStringList{"log", "--lines", "x"}, QStringList{"log", "--frobnicate"}})
        EXPECT_EQ(qorctl(bad).exitCode, 2) << bad.join(' ').toStdString();
}

} // namespace
