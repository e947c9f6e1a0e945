#include "support/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {

QString replaceRefusal(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray native = QFile::encodeName(info.isSymLink() && info.exists() ? info.canonicalFilePath() : path);
    struct stat st{};
    if (::stat(native.constData(), &st) != 0)
        return {};
    if (::access(native.constData(), W_OK) != 0 || (st.st_mode & 0222) == 0)
        return QStringLiteral("%1 is read-only: you may not change it. Save under another name, or make the file "
                              "writable first.")
            .arg(path);
    return {};
}

// Writes data to a temporary file next to path and renames it over path, so
// the old file stays whole until the new one is complete on disk. Every write
// is checked to the last byte: a short write (disk full) fails the save.
bool replaceFile(const QString& path, const QByteArray& data, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    // Write through a symbolic link to the file it names, keeping the link.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const QByteArray native = QFile::encodeName(target);
    // A short name of its own in the same folder (so the rename stays on one file
    // system): the target's name plus a suffix could pass the 255-byte limit.
    const qsizetype slash = native.lastIndexOf('/');
    QByteArray tmp = (slash < 0 ? QByteArray() : native.left(slash + 1)) + ".tmp-XXXXXX";
    auto fail = [&](const char* what) {
        *error = QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    // A file the user may not write, or one marked read-only, is not replaced:
    // the rename below would get past its permissions, since it needs only
    // the folder's.
    if (const QString refusal = replaceRefusal(path); !refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    struct stat st{};
    const bool exists = ::stat(native.constData(), &st) == 0;
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return fail("cannot create a temporary file");
    const mode_t mode = exists ? (st.st_mode & 07777) : 0644;
    // The replacement keeps the old file's group where the user may set it.
    if (exists)
        [[maybe_unused]] const int r = ::fchown(fd, uid_t(-1), st.st_gid);
    const char* p = data.constData();
    qsizetype left = data.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    if (ok && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0))
        ok = false;
    const int savedErrno = errno;
    if (::close(fd) != 0 && ok)
        ok = false;
    else
        errno = savedErrno;
    if (!ok) {
        const int e = errno;
        ::unlink(tmp.constData());
        errno = e;
        return fail("cannot write the file");
    }
    if (::rename(tmp.constData(), native.constData()) != 0) {
        const int e = errno;
        ::unlink(tmp.constData());
        errno = e;
        return fail("cannot replace the file");
    }
    return true;
}

} // namespace qor
