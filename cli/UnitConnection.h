#pragma once
// The unit for one qorctl command: the given port (-com N or a device path) or the first of
// ports 1 to 4 and the USB adapters on which the unit identifies itself.
#include "cli/Commands.h"

#include "link/Comm.h"
#include "link/LinkGate.h"

namespace qorctl {

class UnitConnection {
public:
    // Searches and identifies; on failure prints the search log and a message, returns false.
    bool open(const CliOptions& options);

    TComm comm;
    LinkGate gate{comm};
    // The unit's identification text.
    QString identity;
};

} // namespace qorctl
