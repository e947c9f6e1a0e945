/*
 * Keeps the stored password in an ini file read and written through ProfileFile. Each accepts()
 * reads the file again, so a change saved by TPassChangeForm counts at the next check.
 */
#include "config/maintenance/PasswordStore.h"

#include "config/maintenance/PasswordCodec.h"
#include "support/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qor {

PasswordStore::PasswordStore() : path_(defaultPath()) {}

PasswordStore::PasswordStore(const QString& iniPath) : path_(iniPath) {}

QString PasswordStore::defaultPath()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to ~/.config; other systems use Qt's generic
    // config location.
    if (dir.isEmpty() || QDir::isRelativePath(dir))
        dir = QDir::homePath() + QStringLiteral("/.config");
#else
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    return QDir(dir).filePath(QString::fromLatin1(FileName));
}

QString PasswordStore::storedValue() const
{
    const ProfileFile ini(path_);
    // A missing file or key yields the default stored value; the text is cut to MaxReadLength
    // before it is decoded.
    return ini.readString(QString::fromLatin1(Section), QString::fromLatin1(Key),
                          QString::fromLatin1(DefaultStoredPassword))
        .left(MaxReadLength);
}

bool PasswordStore::accepts(const QString& typed) const
{
    return passwordAccepted(storedValue(), typed);
}

bool PasswordStore::change(const QString& password)
{
    const QFileInfo info(path_);
    const bool existed = info.exists();
    if (!existed) {
        // Create the file empty and private first, so the value never sits
        // in a file others can read.
        QDir().mkpath(info.absolutePath());
        QFile f(path_);
        // NewOnly fails if the file appeared after the check; a failed mkpath also ends here,
        // returning false.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.close();
    }
    const QFileDevice::Permissions before = QFile::permissions(path_);
    ProfileFile ini(path_);
    const bool ok = ini.writeString(QString::fromLatin1(Section), QString::fromLatin1(Key), encodePassword(password));
    // The writer replaces the file; carry its permissions over.
    if (ok && QFile::permissions(path_) != before)
        QFile::setPermissions(path_, before);
    // A file created by this call that the failed write left empty is removed again.
    if (!ok && !existed && QFileInfo(path_).size() == 0)
        QFile::remove(path_);
    return ok;
}

} // namespace qor
