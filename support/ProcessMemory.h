#pragma once
// A process's memory as Linux tells it in /proc/<pid>/status: what the benchmarks report
// and what tests bound when a program runs under a flood.

#include <QByteArray>
#include <QFile>
#include <QList>

namespace qor {

// One "Vm..." line of /proc/<pid>/status in KiB (pid 0: this process): "VmRSS" now
// resident, "VmHWM" the most ever resident. -1 when the process or the line is not there.
inline qint64 processMemoryKb(qint64 pid, const char* field = "VmRSS")
{
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

}  // namespace qor
