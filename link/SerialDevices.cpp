/*
 * Lists the USB serial adapters from Qt's port enumeration, kept by isUsbAdapter and sorted in
 * natural order.
 */
#include "link/SerialDevices.h"

#include <QCollator>
#include <QSerialPortInfo>

#include <algorithm>

namespace {

bool isUsbAdapter(const QSerialPortInfo& info)
{
#ifdef Q_OS_LINUX
    // Built-in ports (ttyS*) are probed by number already.
    const QString name = info.portName();
    // On Linux the name alone decides: only ttyUSB and ttyACM count.
    return name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
#else
    // Elsewhere any port that reports a vendor identifier counts.
    return info.hasVendorIdentifier();
#endif
}

}  // namespace

QStringList usbSerialDevices()
{
    QStringList out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (isUsbAdapter(info)) out << info.systemLocation();
    QCollator natural;
    // Numeric mode compares runs of digits as numbers, so ttyUSB2 sorts before ttyUSB10.
    natural.setNumericMode(true);
    std::sort(out.begin(), out.end(), [&](const QString& a, const QString& b) { return natural.compare(a, b) < 0; });
    return out;
}
