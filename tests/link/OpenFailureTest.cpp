// Why a serial device would not open, and the words for it: only a device that
// can be opened is "in use"; a missing device or a dead pseudo-terminal is named
// with its error and path; a device the user may not open names the group.
#include "link/OpenFailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(OpenFailure, MissingDeviceIsNotInUse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("COM3"));
    EXPECT_EQ(diagnoseRefusal(path), OpenRefusal::Unavailable);
    const QString want = QStringLiteral("Cannot open %1: No such file or directory.").arg(path);
    EXPECT_EQ(refusalText(path), want);
    EXPECT_EQ(inUseText(path), want);
}

// A link left behind by a simulator that has ended points at a freed pty.
TEST(OpenFailure, LinkToAPseudoTerminalThatIsGone)
{
    QTemporaryDir dir;
    // A freed pty's number goes to the next pty opened, by any test running beside this
    // one: the link points at a number far above those in use instead.
    QString freed;
    for (int n = 4000; freed.isEmpty(); ++n)
        if (!QFile::exists(QStringLiteral("/dev/pts/%1").arg(n)))
            freed = QStringLiteral("/dev/pts/%1").arg(n);
    const QString link = dir.filePath(QStringLiteral("COM4"));
    ASSERT_TRUE(QFile::link(freed, link));
    EXPECT_NE(diagnoseRefusal(link), OpenRefusal::InUse);
    EXPECT_FALSE(inUseText(link).contains(QStringLiteral("in use"))) << inUseText(link).toStdString();
    EXPECT_TRUE(inUseText(link).contains(link));
}

TEST(OpenFailure, DeviceThatOpensIsInUse)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString path = QString::fromLocal8Bit(name);
    EXPECT_EQ(diagnoseRefusal(path), OpenRefusal::InUse);
    EXPECT_EQ(refusalText(path),
              QStringLiteral("%1 is in use by another program. Close that program and try again.").arg(path));
    ::close(slave);
    ::close(master);
}

// Run as user nobody where the suite runs as root: a device only root may open.
TEST(OpenFailure, NoPermissionNamesTheGroup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
    if (::geteuid() != 0) {
        EXPECT_EQ(diagnoseRefusal(path), OpenRefusal::InUse);  // our own file opens
        GTEST_SKIP() << "needs root to try the device as another user";
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const QByteArray text = refusalText(path).toUtf8();
        [[maybe_unused]] const ssize_t w = ::write(fds[1], text.constData(), size_t(text.size()));
        ::_exit(diagnoseRefusal(path) == OpenRefusal::NoPermission ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray text;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, int(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(QString::fromUtf8(text), noPermissionText(path));
    EXPECT_TRUE(text.contains("group")) << text.constData();
}

}  // namespace
