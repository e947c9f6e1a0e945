#pragma once
// The unit for one qorctl command, owned by a unit session as every program's line is: the
// given port (-com N or a device path) or the first of ports 1 to 4 and the USB adapters on
// which the unit identifies itself. The command holds the session's token from the search to
// its end, so everything it sends is one action.
#include "cli/Commands.h"

#include "link/UnitSession.h"

namespace qorctl {

// The session's search arguments for -com N or -com PATH (none: search).
QStringList searchArguments(const CliOptions& options);
// Takes -com's word: "3", "COM3" (as the windowed programs and the completion spell it), a
// device path or tcp://HOST:PORT. False for anything else; options are then unchanged.
bool parseComArgument(const QString& port, CliOptions& options);

class CommandSession {
public:
    // Searches and identifies; on failure prints one line naming the cause (after the
    // search log with -v) and returns false.
    bool open(const CliOptions& options);

    UnitSession session;
    TComm& comm = session.comm;
    LinkGate& gate = session.gate;
    // The unit's identification text.
    QString identity;
    // Why no unit was found (open() failed), and the line said for it.
    SearchFinding failure;
    QString failureText;

private:
    SessionToken token_ = SessionToken::join(session.comm);
};

} // namespace qorctl
