#pragma once
// The start-up search for the port on which the unit answers. Headless: the log and the
// "continue without a unit?" question go through SearchUi (TSearchForm in the programs).

#include "link/SearchFinding.h"
#include "link/SerialDevices.h"

#include <QString>
#include <QStringList>
#include <vector>

class TComm;

class SearchUi {
public:
    virtual ~SearchUi() = default;
    virtual void clearLog() = 0;
    virtual void addLog(const QString& line) = 0;
    // Shown when no unit answered. False when the user answered No.
    virtual bool askContinue() = 0;
    // What a probe that found no unit saw on its port (after its log lines).
    virtual void probed(const SearchFinding& finding) { (void)finding; }
};

// What the command line asks for: a port number, a device path, or neither (search).
struct PortRequest {
    int com = 0;
    QString device;
};

// An argument naming a device by its path (/dev/ttyUSB0, /dev/serial/by-id/..., ./pty)
// rather than by a number.
bool isDevicePath(const QString& arg);

// Port number in one argument: every character multiplies by 10, digits add their value
// ("3" 3, "12" 12, "COM3" 3, "3a" 30). Saturates instead of overflowing.
int portNumber(const QString& arg);
// "-com X" (the last one counts) or a single argument X, from the program's arguments
// (without the program name). X is a device path or else a port number.
PortRequest portRequest(const QStringList& args);
// Requested port number; 0 for none, and when a device path was given instead.
int requestedPort(const QStringList& args);

// A port to probe again: a number (COM<n>) or a device path.
struct ProbeTarget {
    int com = 0;
    QString device;
};
// What a search with these arguments probes: the requested port or device, or ports 1
// to 4 and the USB serial adapters listed now.
std::vector<ProbeTarget> searchedPorts(const QStringList& args, const SerialDeviceList& usbDevices = usbSerialDevices);

// Probes the requested port or device, or else ports 1 to 4 and then every USB serial
// adapter in `usbDevices`, writing the log; leaves comm open on the port where the unit
// answered (or the last one probed). True when the unit identified itself ("QOR..."); a
// device that answers otherwise counts as not found and the search goes on.
bool searchUnit(TComm& comm, const PortRequest& request, SearchUi& ui,
                const SerialDeviceList& usbDevices = usbSerialDevices);
bool searchUnit(TComm& comm, int requested, SearchUi& ui, const SerialDeviceList& usbDevices = usbSerialDevices);

// True when the receive buffer begins with "QOR".
bool identifiesUnit(const TComm& comm);

// The whole start-up step of both programs: search, ask when nothing answered, and
// decide `connected`. Returns false when the user chose to end the program.
bool SearchPort(TComm& comm, const QStringList& args, SearchUi& ui, bool* connected,
                const SerialDeviceList& usbDevices = usbSerialDevices);
