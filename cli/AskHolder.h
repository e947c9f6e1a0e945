#pragma once
// When a panel or `qorctl serve` holds the unit's port, qorctl's recall and status ask it
// over its local control socket instead of opening the port.
#include "cli/Commands.h"

#include <QByteArray>
#include <QString>

namespace qorctl {

struct HolderAnswer {
    bool asked = false;  // a program serves the socket of the port (it answered or failed to), or
                         // what stands there cannot be trusted (then `text` says why)
    bool ok = false;     // "OK ..."
    QString text;        // the answer after OK / ERR, or why none came
    QString device;      // the device whose holder was asked
};

// Asks the program that holds the port named by the options (the port or device given,
// or else ports 1 to 4); not asked when none serves it.
HolderAnswer askHolder(const CliOptions& options, const QByteArray& line);

} // namespace qorctl
