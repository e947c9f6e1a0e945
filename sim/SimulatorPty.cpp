// The pseudo-terminal the unit is served on, the COM link to it, and the cable pulled
// and plugged in again.
#include "sim/SimulatorImpl.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qorsim {

// A raw pty linked as linkPath (a stale link replaced).
bool Simulator::Impl::openPty(QString* error)
{
    termios tio{};
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    char name[128] = {};
    if (openpty(&master, &slave, name, &tio, nullptr) != 0) {
        *error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Raw from the first byte, or the pty echoes what is written before the program opens it.
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    const QByteArray linkName = QFile::encodeName(linkPath);
    struct stat st{};
    if (::lstat(linkName.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a link").arg(linkPath);
            return false;
        }
        ::unlink(linkName.constData());
    }
    if (::symlink(name, linkName.constData()) != 0) {
        *error = QStringLiteral("cannot link %1: %2").arg(linkPath, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    ptyPath = QString::fromLocal8Bit(name);
    decoder = FrameDecoder();
    inputClock = outputClock = 0;
    plugged = true;
    return true;
}

// Both ends of our side go, so the program's open device reports a hang-up.
void Simulator::Impl::hangUp(int replugMs)
{
    for (int* fd : {&master, &slave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    plugged = false;
    replugAt = replugMs >= 0 ? nowNs() + int64_t(replugMs) * 1000000LL : -1;
    // While unplugged the link leads nowhere, as a pulled adapter's device node goes: the
    // freed pty may be taken by another process (another simulator's line), which a program
    // probing for its unit would otherwise open and disturb. The replug links the new pty.
    // Only our own link goes.
    removeLink();
}

void Simulator::Impl::removeLink()
{
    const QByteArray linkName = QFile::encodeName(linkPath);
    char target[256] = {};
    const ssize_t n = ::readlink(linkName.constData(), target, sizeof target - 1);
    if (n > 0 && QString::fromLocal8Bit(target, int(n)) == ptyPath)
        ::unlink(linkName.constData());
}

void Simulator::Impl::closeAll()
{
    plugged = false;
    for (int* fd : {&master, &slave, &wake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void Simulator::unplug(int plugInAfterMs)
{
    if (!running())
        return;
    d->unplugReplugMs = plugInAfterMs;
    d->unplugRequest = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(d->wake, &one, sizeof one);
}

bool Simulator::pluggedIn() const { return d->plugged; }
QString Simulator::devicePath() const { return d->linkPath; }
QString Simulator::ptyPath() const { return d->ptyPath; }

}  // namespace qorsim
