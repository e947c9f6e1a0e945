// Safe replacement of a file: the new contents arrive whole or not at all, and
// nothing but the file itself is left in its folder.
#include "support/ReplaceFile.h"
#include "tests/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qor::replaceFile;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Names up to the file system's 255-byte limit: the temporary file must not
// borrow the target's name and push it past that.
TEST(ReplaceFile, NamesUpToTheLimit)
{
    for (const int length : {1, 200, 249, 250, 255}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString(length - 4, QLatin1Char('n')) + QStringLiteral(".qor"));
        QString error;
        EXPECT_TRUE(replaceFile(path, "first", &error)) << length << " " << error.toStdString();
        EXPECT_TRUE(replaceFile(path, "second", &error)) << length << " " << error.toStdString();
        EXPECT_EQ(contents(path), "second") << length;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << length;
    }
}

// A write the file-size limit cuts short fails normally (the signal the limit
// would raise is ignored by the programs that write files) and leaves the old file.
TEST(ReplaceFile, WriteCutShortKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.qor"));
    ASSERT_TRUE(replaceFile(path, "old"));
    bool ok = true;
    QString error;
    {
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.active());
        ok = replaceFile(path, QByteArray(100, 'x'), &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.qor"});
}

// A read-only target is refused with a clear message and stays as it was (same
// file, same bytes); a file the user may not write likewise, checked as an
// ordinary user where the suite runs as root.
TEST(ReplaceFile, ReadOnlyTargetIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.tlq"));
    ASSERT_TRUE(replaceFile(path, "old"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    struct stat before{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QString error;
    EXPECT_FALSE(replaceFile(path, "new", &error));
    EXPECT_EQ(error, path + QStringLiteral(" is read-only: you may not change it. Save under another name, or make "
                                           "the file writable first."));
    EXPECT_EQ(contents(path), "old");
    struct stat after{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"locked.tlq"});
}

TEST(ReplaceFile, FileOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the file to another user";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theirs.tlq"));
    ASSERT_TRUE(replaceFile(path, "old"));
    // Owned by root, writable by root only, in a folder everybody may write:
    // only the file's own permission stands in the way of user nobody.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        QString error;
        ::_exit(replaceFile(path, "new", &error) ? 1 : error.contains(QStringLiteral("read-only")) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(path), "old");
}

} // namespace
