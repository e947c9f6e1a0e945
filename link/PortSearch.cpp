#include "link/PortSearch.h"

#include "link/Comm.h"
#include "link/Commands.h"

#include <QCoreApplication>
#include <climits>
#include <cstring>

int portNumber(const QString& arg)
{
    long long v = 0;
    for (QChar c : arg) {
        v *= 10;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) v += c.unicode() - '0';
        if (v > INT_MAX) return INT_MAX;  // absurd numbers just name a port that does not exist
    }
    return int(v);
}

int requestedPort(const QStringList& args)
{
    const QString com = QStringLiteral("-com");
    int port = 0;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == com && i + 1 < args.size()) {
            port = portNumber(args[i + 1]);
            ++i;
        }
    }
    if (args.size() == 1 && args[0] != com) port = portNumber(args[0]);
    return port;
}

std::vector<int> searchedPorts(const QStringList& args)
{
    const int requested = requestedPort(args);
    if (requested > 0) return {requested};
    return {1, 2, 3, 4};
}

bool searchUnit(TComm& comm, int requested, SearchUi& ui)
{
    ui.clearLog();
    int p = requested > 0 ? requested : 1;
    for (;;) {
        comm.Repeat = 3;
        ui.addLog(QStringLiteral("Checking COM %1").arg(p));
        std::unique_ptr<Port> trial = comm.newPort();
        if (!trial->open(portDevice(p))) {
            ui.addLog(trial->errorString());
        } else {
            ui.addLog(QStringLiteral("COM %1 OK").arg(p));
            if (!trial->configure(19200)) {
                ui.addLog(trial->errorString());
                trial->close();
            } else {
                ui.addLog(QStringLiteral("Searching REZorerove on COM%1").arg(p));
                trial->close();
                comm.Com = p;
                comm.Open();
                if (SendUntil(comm, Cmd::single(Cmd::Identify), Cmd::IdentifyTries, TComm::Answered) == 0)
                    return true;
                ui.addLog(QStringLiteral("REZorerove not found on COM%1").arg(p));
            }
        }
        ui.addLog(QStringLiteral("Check of COM%1 finished").arg(p));
        // A requested port is the only one probed (it may be as large as INT_MAX: no ++ then).
        if (requested > 0 || ++p > 4) return false;
    }
}

bool identifiesUnit(const TComm& comm)
{
    return std::memcmp(comm.rxBuffer(), "QOR", 3) == 0;
}

bool SearchPort(TComm& comm, const QStringList& args, SearchUi& ui, bool* connected)
{
    const bool found = searchUnit(comm, requestedPort(args), ui);
    if (!found && !ui.askContinue()) {
        if (connected) *connected = false;
        return false;
    }
    if (connected) *connected = identifiesUnit(comm);
    return true;
}

bool SearchPort(TComm& comm, SearchUi& ui, bool* connected)
{
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    return SearchPort(comm, args, ui, connected);
}
