#pragma once
// The start-up search for the port on which the unit answers. Headless: the log and the
// "continue without a unit?" question go through SearchUi (TSearchForm in the programs).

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
};

// Port number in one argument: every character multiplies by 10, digits add their value
// ("3" 3, "12" 12, "COM3" 3, "3a" 30). Saturates instead of overflowing.
int portNumber(const QString& arg);
// Requested port from the program's arguments (without the program name); 0 for none.
int requestedPort(const QStringList& args);

// The ports a search with these arguments probes: the requested one, or 1 to 4.
std::vector<int> searchedPorts(const QStringList& args);

// Probes the requested port, or ports 1 to 4, writing the log; leaves comm open on the
// port that answered (or the last one probed). True when a device answered Identify.
bool searchUnit(TComm& comm, int requested, SearchUi& ui);

// True when the receive buffer begins with "QOR".
bool identifiesUnit(const TComm& comm);

// The whole start-up step of both programs: search, ask when nothing answered, and
// decide `connected`. Returns false when the user chose to end the program.
bool SearchPort(TComm& comm, const QStringList& args, SearchUi& ui, bool* connected);
// Same, with the arguments of the running application.
bool SearchPort(TComm& comm, SearchUi& ui, bool* connected);
