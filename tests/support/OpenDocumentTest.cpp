// Opening the manuals: stand-in "xdg-open" scripts in a private PATH show how each
// verdict of the desktop's opener reaches the user.
#include "support/OpenDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

namespace {

struct OpenCase {
    const char* name;
    const char* opener;  // body of the fake xdg-open; nullptr: none on PATH
    bool fileExists;
    int waitMs;
    qor::OpenStatus expected;
    bool openerRuns;
    bool outlivesWait;  // the opener is still running when the wait ends
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// The wait is generous where the opener ends at once, so a slow machine cannot
// turn a verdict into "still running"; the sleeping viewer gets a short one.
const OpenCase kCases[] = {
    {"OpenerSucceeds", "exit 0", true, 30000, qor::OpenStatus::Opened, true, false},
    {"NoViewerAssociated", "exit 3", true, 30000, qor::OpenStatus::NoViewer, true, false},
    {"OpenerKilled", "kill -9 $$", true, 30000, qor::OpenStatus::NoViewer, true, false},
    {"ViewerStaysInForeground", "exec /bin/sleep 60", true, 300, qor::OpenStatus::Opened, true, true},
    {"FileMissing", "exit 0", false, 30000, qor::OpenStatus::Missing, false, false},
    {"NoOpenerInstalled", nullptr, true, 30000, qor::OpenStatus::NoViewer, false, false},
};

class OpenDocument : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid() && docs.isValid());
        oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());
        manual = docs.filePath("VADu_ruvuzo.zed");
        log = docs.filePath("opener.log");
    }
    void TearDown() override
    {
        qputenv("PATH", oldPath);
        QFile pidFile(docs.filePath("opener.pid"));
        if (pidFile.open(QIODevice::ReadOnly))
            ::kill(pidFile.readAll().trimmed().toInt(), SIGKILL);
    }
    void writeOpener(const char* body)
    {
        QFile f(bin.filePath("xdg-open"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\necho \"$1\" > '%1'\necho $$ > '%2'\n%3\n")
                    .arg(log, docs.filePath("opener.pid"), body)
                    .toLocal8Bit());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir bin, docs;
    QByteArray oldPath;
    QString manual, log;
};

TEST_P(OpenDocument, ReportsWhatTheOpenerSaid)
{
    const OpenCase& c = GetParam();
    if (c.opener)
        writeOpener(c.opener);
    if (c.fileExists) {
        QFile f(manual);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
    }
    // The window system keeps running while the opener is waited for: a pending
    // timer fires.
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });

    EXPECT_EQ(qor::openLocalDocument(manual, c.waitMs), c.expected);

    QFile logFile(log);
    EXPECT_EQ(logFile.exists(), c.openerRuns);
    if (c.openerRuns) {
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLocal8Bit(logFile.readAll().trimmed()), QFileInfo(manual).absoluteFilePath());
    }
    if (c.outlivesWait) {
        EXPECT_TRUE(timerRan);
    }
    if (c.expected != qor::OpenStatus::Opened) {
        EXPECT_EQ(qor::whyNotOpened(manual), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Openers, OpenDocument, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManualMessage, NamesTheFileAndSaysWhy)
{
    const QString path = "/opt/qor/share/qor/skin/vadu_ruvuzo.zed";
    const QString missing = qor::manualOpenFailureText(qor::OpenStatus::Missing, path);
    const QString noViewer = qor::manualOpenFailureText(qor::OpenStatus::NoViewer, path);
    EXPECT_TRUE(missing.contains(path));
    EXPECT_TRUE(missing.contains("does not exist"));
    EXPECT_TRUE(noViewer.contains(path));
    EXPECT_TRUE(noViewer.contains("no viewer is associated"));
}

TEST(ManualMessage, ADirectoryIsNoManual)
{
    QTemporaryDir dir;
    EXPECT_EQ(qor::whyNotOpened(dir.path()), qor::OpenStatus::Missing);
    EXPECT_EQ(qor::openLocalDocument(dir.path()), qor::OpenStatus::Missing);
}

}  // namespace
