#pragma once
// Who holds a serial device: the lock file a serial port open leaves (QSerialPort writes the
// holder's process id and program name into "LCK..<device>"), taken only while that process
// lives. Devices opened without a lock (a terminal program that does not lock, tcp://) tell
// nobody.
#include <QString>

#include <optional>

struct PortHolder {
    qint64 pid = 0;
    QString program;  // the lock's program name ("Qorremote", "qorctl", "minicom")
    bool service = false;  // qorctl serve
};

std::optional<PortHolder> portHolder(const QString& device);

// "Qorremote (pid 4711)", "qorctl serve (pid 88)".
QString holderText(const PortHolder& holder);
