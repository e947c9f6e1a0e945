/*
 * Maps a port number to its device path. A non-empty QOR_PORT_DIR replaces the platform naming,
 * e.g. port 3 becomes <dir>/COM3 instead of /dev/ttyS2 on Linux.
 */
#include "link/Port.h"

#include <QDir>

QString portDevice(int com)
{
    const QByteArray dir = qgetenv("QOR_PORT_DIR");
    if (!dir.isEmpty()) return QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("COM%1").arg(com));
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\COM%1").arg(com);
#else
    return QStringLiteral("/dev/ttyS%1").arg(com - 1);
#endif
}
