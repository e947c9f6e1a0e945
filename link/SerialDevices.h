#pragma once
// The USB serial adapters the system lists (FTDI, CH340, PL2303 as /dev/ttyUSB<n>, CDC as
// /dev/ttyACM<n>), probed after the numbered ports. Tests replace the list.

#include <QStringList>
#include <functional>

using SerialDeviceList = std::function<QStringList()>;

// Device paths of the USB serial adapters present now, in natural order
// (/dev/ttyACM0, /dev/ttyUSB0, /dev/ttyUSB2, /dev/ttyUSB10).
QStringList usbSerialDevices();
