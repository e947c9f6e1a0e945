/*
 * Checks the owner and mode of the control socket folder and of whatever stands at a socket path,
 * and tells which user is at the other end of a local socket; failures come back as sentences
 * naming the path and the way out.
 */
#include "control/PrivateFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::control {

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Gives four octal digits of the permission bits, e.g. mode 0700 gives "0700".
QString modeText(mode_t mode) { return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

} // namespace

bool trustPrivateFolder(const QString& path, bool create, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    // An existing folder is no error here; it is checked like any other below.
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot make the folder %1 for control sockets: %2").arg(path, systemError(errno)));
    // Opened without following a link and looked at through the descriptor: what is
    // checked is what is there, not what a link or a swap made of the name meanwhile.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        struct stat st {};
        // O_NOFOLLOW makes the open fail on a link, so lstat is used only to name that reason.
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return fail(QStringLiteral("the folder for control sockets %1 is a symbolic link: not trusted; remove it").arg(path));
        if (code == ENOTDIR)
            return fail(QStringLiteral("%1 is not a folder: not trusted for control sockets; remove it").arg(path));
        return fail(QStringLiteral("cannot open the folder for control sockets %1: %2").arg(path, systemError(code)));
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!known)
        return fail(QStringLiteral("cannot look at the folder for control sockets %1: %2").arg(path, systemError(errno)));
    // Compared with the effective user, the one this process acts as.
    if (st.st_uid != ::geteuid())
        return fail(QStringLiteral("the folder for control sockets %1 belongs to user %2, not to you: not trusted; "
                                   "remove it (as its owner or root)")
                        .arg(path)
                        .arg(st.st_uid));
    // Special bits count too: 0750 and 01700 are both refused.
    if ((st.st_mode & 07777) != 0700)
        return fail(QStringLiteral("the folder for control sockets %1 has mode %2, not 0700: not trusted; "
                                   "make it private with: chmod 700 %1")
                        .arg(path, modeText(st.st_mode)));
    return true;
}

PathKind lookAtSocketPath(const QString& path, QString* why)
{
    struct stat st {};
    // lstat is used, so a link is reported as a link rather than followed.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT) return PathKind::Missing;
        if (why) *why = QStringLiteral("cannot be looked at: %1").arg(systemError(errno));
        return PathKind::Untrusted;
    }
    QString what;
    if (S_ISLNK(st.st_mode)) what = QStringLiteral("is a symbolic link");
    else if (!S_ISSOCK(st.st_mode)) what = QStringLiteral("is not a socket");
    if (st.st_uid != ::geteuid()) {
        const QString owner = QStringLiteral("belongs to user %1, not to you").arg(st.st_uid);
        // Both reasons are joined, e.g. "is not a socket and belongs to user 1001, not to you".
        what = what.isEmpty() ? owner : what + QStringLiteral(" and ") + owner;
    }
    // Only a socket of this user that is not a link passes.
    if (what.isEmpty()) return PathKind::OwnSocket;
    if (why) *why = what;
    return PathKind::Untrusted;
}

qint64 peerUser(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    // SO_PEERCRED gives the peer's credentials on Linux local sockets; a negative descriptor or a
    // failed call gives -1.
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return cred.uid;
}

} // namespace qor::control
