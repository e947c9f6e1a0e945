// The file dialogs open in the working folder only where a file can be saved.
#include "support/FileDialogFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(FileDialogFolder, WritableWorkingFolderIsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An existing, writable working folder is returned as it is.
    EXPECT_EQ(qor::fileDialogFolder(dir.path(), "/home/someone"), dir.path());
}

TEST(FileDialogFolder, VanishedWorkingFolderFallsBackToHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Never created, so the home path is returned.
    const QString gone = dir.path() + "/gone";
    EXPECT_EQ(qor::fileDialogFolder(gone, "/home/someone"), "/home/someone");
}

TEST(FileDialogFolder, ReadOnlyWorkingFolderFallsBackToHome)
{
    // Root writes past permission bits, so the read-only case could not show.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into a read-only folder";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The owner keeps read and enter but loses write.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(qor::fileDialogFolder(dir.path(), "/home/someone"), "/home/someone");
    // Write is given back so the temporary folder can be removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
