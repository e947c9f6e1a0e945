#include "link/OpenFailure.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString groupOf(const QString& device)
{
#ifndef Q_OS_WIN
    struct stat st{};
    if (::stat(QFile::encodeName(device).constData(), &st) == 0) {
        if (const group* g = ::getgrgid(st.st_gid); g && st.st_gid != 0) return QString::fromLocal8Bit(g->gr_name);
    }
#else
    (void)device;
#endif
    return QStringLiteral("dialout");
}

}  // namespace

OpenRefusal diagnoseRefusal(const QString& device)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return OpenRefusal::InUse;
    }
    if (errno == EACCES || errno == EPERM) return OpenRefusal::NoPermission;
#else
    (void)device;
#endif
    return OpenRefusal::InUse;
}

QString noPermissionText(const QString& device)
{
    const QString group = groupOf(device);
    return QStringLiteral("No permission to open %1. Add your user to the group %2 (sudo adduser $USER %2), "
                          "then log out and in again.")
        .arg(device, group);
}

QString inUseText(const QString& device)
{
    return QStringLiteral("%1 is in use by another program. Close that program and try again.").arg(device);
}
