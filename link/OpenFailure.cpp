/*
 * Tells why a serial device would not open by opening it once more, plainly and without a lock,
 * and turns the outcome into text. tryOpen's error code goes through refusalOf, which both
 * diagnoseRefusal and refusalText use. refusalText keeps the code itself for the strerror text of
 * the unavailable case. On Windows the trial open always reports 0, so every refusal there reads
 * as in use.
 */
#include "link/OpenFailure.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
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
    // The group that owns the device node is the one to join; a failed stat or lookup, or the root
    // group (gid 0), falls back to dialout.
    if (::stat(QFile::encodeName(device).constData(), &st) == 0) {
        if (const group* g = ::getgrgid(st.st_gid); g && st.st_gid != 0) return QString::fromLocal8Bit(g->gr_name);
    }
#else
    (void)device;
#endif
    return QStringLiteral("dialout");
}

// Opens the device without a lock; 0 when that worked, else the error.
int tryOpen(const QString& device)
{
#ifndef Q_OS_WIN
    // O_NONBLOCK keeps the trial open from waiting on the modem lines, and O_NOCTTY keeps the
    // device from becoming the controlling terminal; the descriptor is closed at once.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // A failed open whose errno is 0 is reported as EIO, so that it never reads as 0, the success
    // that refusalOf takes for in use.
    return errno ? errno : EIO;
#else
    (void)device;
    return 0;
#endif
}

OpenRefusal refusalOf(int error)
{
    // The plain open worked, so only a lock or another program's exclusive hold can have stopped
    // the real one.
    if (error == 0) return OpenRefusal::InUse;
#ifndef Q_OS_WIN
    if (error == EACCES || error == EPERM) return OpenRefusal::NoPermission;
#endif
    return OpenRefusal::Unavailable;
}

QString unavailableText(const QString& device, int error)
{
    return QStringLiteral("Cannot open %1: %2.").arg(device, QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

OpenRefusal diagnoseRefusal(const QString& device)
{
    return refusalOf(tryOpen(device));
}

QString refusalText(const QString& device)
{
    const int error = tryOpen(device);
    switch (refusalOf(error)) {
    case OpenRefusal::NoPermission: return noPermissionText(device);
    case OpenRefusal::InUse: return QStringLiteral("%1 is in use by another program. Close that program and try again.").arg(device);
    case OpenRefusal::Unavailable: break;
    }
    return unavailableText(device, error);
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
    // Diagnoses again rather than trusting the caller, so a device that cannot be opened at all
    // gets the text of its real cause.
    return refusalText(device);
}
