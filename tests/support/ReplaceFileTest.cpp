// Safe replacement of a file: the new contents arrive whole or not at all, and
// nothing but the file itself is left in its folder.
#include "support/ReplaceFile.h"
#include "tests/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
