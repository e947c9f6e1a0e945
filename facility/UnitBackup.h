#pragma once
// A backup for the web page: the unit's 100 internal presets read into a memory of their
// own (never the image a program shows: a panel's unsaved edits stay as they are) and given
// as the preset document `qorctl backup FILE.qor` then `qorctl export FILE.qor` make, byte
// for byte. The caller holds the session token.
#include <QByteArray>
#include <QString>

#include <functional>

class LinkGate;

namespace qor::facility {

struct BackupOutcome {
    bool ok = false;
    QByteArray document;  // ok: the preset document
    QString error;        // otherwise why not, one line
};

// `progress` 0..100 as the presets come in. Refused, as qorctl refuses to write the file,
// when the unit's data has faults (a checksum, an invalid preset).
BackupOutcome readBackupDocument(LinkGate& gate, const std::function<void(int percent)>& progress);

} // namespace qor::facility
