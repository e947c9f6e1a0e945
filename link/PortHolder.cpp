/*
 * Finds who holds a serial device from its lock file. The usual lock folders are searched in
 * order; the file's first line gives the process id and its second the program name. A lock whose
 * process no longer lives is skipped and the next folder is tried, so the first live lock wins.
 * The holder's command line, read from /proc, tells qorctl serve apart from other qorctl runs.
 */
#include "link/PortHolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>

namespace {

// Where QSerialPort puts its lock files; the first one found holding the device's counts.
const char* const LockFolders[] = {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                   "/tmp", "/var/tmp"};

// "ttyUSB0" for a device under /dev, the whole path otherwise, '/' written as '_'.
QString lockName(const QString& device)
{
    // E.g. /dev/ttyUSB0 gives LCK..ttyUSB0, and ./pty gives LCK..._pty.
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

bool alive(qint64 pid)
{
    // Signal 0 only probes the process. EPERM means it exists under another user and still counts
    // as alive, while pid 0 or below never does.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The process's command line as words.
QStringList commandLine(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    // /proc/<pid>/cmdline separates the arguments with NUL bytes; an unreadable file gives no
    // words.
    for (const QByteArray& w : f.readAll().split('\0'))
        words << QString::fromLocal8Bit(w);
    return words;
}

} // namespace

std::optional<PortHolder> portHolder(const QString& device)
{
    if (device.isEmpty())
        return std::nullopt;
    const QString name = lockName(device);
    for (const char* folder : LockFolders) {
        QFile f(QString::fromLatin1(folder) + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.read(1024).split('\n');
        PortHolder h;
        // A first line that is not a number parses as 0, which alive rejects like a dead process.
        h.pid = lines.value(0).trimmed().toLongLong();
        if (!alive(h.pid))
            continue;  // a lock its program left behind
        h.program = QString::fromLocal8Bit(lines.value(1).trimmed());
        if (h.program.isEmpty())
            h.program = QStringLiteral("another program");
        const QStringList words = commandLine(h.pid);
        // A qorctl holder counts as the service only when serve is among its arguments; holderText
        // then names it qorctl serve.
        h.service = h.program == QLatin1String("qorctl") && words.contains(QLatin1String("serve"));
        return h;
    }
    return std::nullopt;
}

QString holderText(const PortHolder& holder)
{
    return QStringLiteral("%1 (pid %2)").arg(holder.service ? QStringLiteral("qorctl serve") : holder.program).arg(holder.pid);
}
