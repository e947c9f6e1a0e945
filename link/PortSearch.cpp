/*
 * Turns the arguments into a port request and looks for the unit. searchUnit probes the requested
 * device or number, or else COM1..COM4 and then every USB adapter not already covered, and hands
 * each port to probe. probe opens and configures a trial port, closes it, then points comm at the
 * port and sends Identify. Every failure becomes a SearchFinding for the UI. SearchPort adds the
 * continue question and sets `connected`; every probe sets comm's Repeat, and each probe that gets
 * past configuration also sets comm's Com and Device.
 */
#include "link/PortSearch.h"

#include "link/Comm.h"
#include "link/Commands.h"
#include "link/OpenFailure.h"

#include <QFileInfo>
#include <climits>
#include <cstring>

int portNumber(const QString& arg)
{
    long long v = 0;
    for (QChar c : arg) {
        // Every character multiplies by 10, not only digits: "3a" gives 30, and "COM3" gives 3
        // because the letters only multiply 0. The cap after each character keeps v within INT_MAX
        // before the next multiply, so long long never overflows.
        v *= 10;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) v += c.unicode() - '0';
        if (v > INT_MAX) return INT_MAX;  // absurd numbers just name a port that does not exist
    }
    return int(v);
}

bool isDevicePath(const QString& arg)
{
    return arg.contains(QLatin1Char('/'));
}

PortRequest portRequest(const QStringList& args)
{
    const QString com = QStringLiteral("-com");
    QString chosen;
    for (int i = 0; i < args.size(); ++i) {
        // A trailing -com with no value is ignored, and a later -com overrides an earlier one.
        if (args[i] == com && i + 1 < args.size()) {
            chosen = args[i + 1];
            ++i;
        }
    }
    // A lone argument names the port itself unless it is -com. With no arguments, chosen stays
    // empty and portNumber gives 0, which means search.
    if (args.size() == 1 && args[0] != com) chosen = args[0];
    PortRequest r;
    if (isDevicePath(chosen))
        r.device = chosen;
    else
        r.com = portNumber(chosen);
    return r;
}

int requestedPort(const QStringList& args)
{
    return portRequest(args).com;
}

namespace {

// One port to probe, with the names the log gives it: "COM 3" / "COM3" for a numbered
// port, the path for a device.
struct Probe {
    int com = 0;
    QString device;
    QString spaced() const { return device.isEmpty() ? QStringLiteral("COM %1").arg(com) : device; }
    QString joined() const { return device.isEmpty() ? QStringLiteral("COM%1").arg(com) : device; }
    QString path() const { return device.isEmpty() ? portDevice(com) : device; }
};

// Why an open failed, as the user can act on it.
SearchCause openCause(const QString& path)
{
    if (isTcpDevice(path))
        return SearchCause::NoSuchPort;
    switch (diagnoseRefusal(path)) {
    case OpenRefusal::NoPermission: return SearchCause::Permission;
    case OpenRefusal::InUse: return SearchCause::InUse;
    case OpenRefusal::Unavailable: break;
    }
    // An unavailable device is split by whether its node exists: an existing one that still fails
    // (e.g. a pty whose other end has gone) is OpenFailed.
    return QFileInfo::exists(path) ? SearchCause::OpenFailed : SearchCause::NoSuchPort;
}

// What the identification's last round left, when it found no unit.
SearchCause answerCause(const TComm& comm)
{
    // A lost device or failed open outranks any State the last round left.
    if (comm.lost() || comm.State == TComm::OpenFailed)
        return SearchCause::Lost;
    if (comm.State == TComm::TimedOut)
        return SearchCause::Silent;
    if (comm.State == TComm::Answered)
        return SearchCause::NotAUnit;
    // Any State besides these three is reported as Refused.
    return SearchCause::Refused;
}

bool probe(TComm& comm, const Probe& p, SearchUi& ui)
{
    // Set on every probe and left on comm afterwards.
    comm.Repeat = 3;
    ui.addLog(QStringLiteral("Checking %1").arg(p.spaced()));
    // The trial port only tests open and configure. It is closed again before comm.Open, because a
    // port opens its device exclusively.
    std::unique_ptr<Port> trial = comm.newPort();
    // Silent is the default cause; every failure path below overwrites it.
    SearchFinding finding{SearchCause::Silent, p.joined(), p.path(), {}};
    if (!trial->open(p.path())) {
        ui.addLog(trial->errorString());
        finding.cause = openCause(p.path());
        finding.detail = trial->errorString();
    } else {
        ui.addLog(QStringLiteral("%1 OK").arg(p.spaced()));
        if (!trial->configure(19200)) {
            ui.addLog(trial->errorString());
            finding.cause = SearchCause::OpenFailed;
            finding.detail = trial->errorString();
            trial->close();
        } else {
            ui.addLog(QStringLiteral("Searching REZorerove on %1").arg(p.joined()));
            trial->close();
            comm.Com = p.com;
            comm.Device = p.device;
            comm.Open();
            // Only the unit ends the search: another device that answers (a modem, another
            // instrument) must not keep the ports after it from being probed.
            if (SendUntil(comm, Cmd::single(Cmd::Identify), Cmd::IdentifyTries, TComm::Answered) == 0
                && identifiesUnit(comm))
                return true;
            // Reached both when Identify went unanswered and when something answered without QOR;
            // answerCause tells them apart by the State left.
            finding.cause = answerCause(comm);
            if (finding.cause == SearchCause::NotAUnit)
                finding.detail = QString::fromLatin1(reinterpret_cast<const char*>(comm.rxBuffer()), comm.EmpfAnz);
            ui.addLog(QStringLiteral("REZorerove not found on %1").arg(p.joined()));
        }
    }
    ui.addLog(QStringLiteral("Check of %1 finished").arg(p.joined()));
    // Only a probe that found no unit reports a finding; success returns before this point.
    ui.probed(finding);
    return false;
}

QString sameFile(const QString& path)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, which then
    // compares as written.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

}  // namespace

bool searchUnit(TComm& comm, const PortRequest& request, SearchUi& ui, const SerialDeviceList& usbDevices)
{
    ui.clearLog();
    if (!request.device.isEmpty()) return probe(comm, {0, request.device}, ui);
    if (request.com > 0) return probe(comm, {request.com, {}}, ui);
    QStringList probed;
    for (int p = 1; p <= 4; ++p) {
        if (probe(comm, {p, {}}, ui)) return true;
        // Kept as resolved paths, so a USB adapter whose node is linked as COM1..COM4 is not
        // probed a second time.
        probed << sameFile(portDevice(p));
    }
    // Most PCs reach RS-232 through a USB adapter. One a port folder already links as
    // COM1..COM4 has had its turn.
    for (const QString& device : usbDevices ? usbDevices() : QStringList()) {
        if (probed.contains(sameFile(device))) continue;
        if (probe(comm, {0, device}, ui)) return true;
    }
    return false;
}

// A plain number: 0 or below searches every port.
bool searchUnit(TComm& comm, int requested, SearchUi& ui, const SerialDeviceList& usbDevices)
{
    PortRequest r;
    r.com = requested;
    return searchUnit(comm, r, ui, usbDevices);
}

std::vector<ProbeTarget> searchedPorts(const QStringList& args, const SerialDeviceList& usbDevices)
{
    const PortRequest r = portRequest(args);
    // Same targets and order as searchUnit, with the USB list read at call time.
    if (!r.device.isEmpty()) return {{0, r.device}};
    if (r.com > 0) return {{r.com, {}}};
    std::vector<ProbeTarget> out{{1, {}}, {2, {}}, {3, {}}, {4, {}}};
    for (const QString& device : usbDevices ? usbDevices() : QStringList()) out.push_back({0, device});
    return out;
}

bool identifiesUnit(const TComm& comm)
{
    // Only the first three bytes of the receive buffer are compared; the rest of the answer is not
    // checked.
    return std::memcmp(comm.rxBuffer(), "QOR", 3) == 0;
}

bool SearchPort(TComm& comm, const QStringList& args, SearchUi& ui, bool* connected,
                const SerialDeviceList& usbDevices)
{
    const bool found = searchUnit(comm, portRequest(args), ui, usbDevices);
    // The question comes only when nothing was found; a No ends the program with connected false.
    if (!found && !ui.askContinue()) {
        if (connected) *connected = false;
        return false;
    }
    // Taken from the receive buffer rather than from `found`, once the user chose to go on.
    if (connected) *connected = identifiesUnit(comm);
    return true;
}
