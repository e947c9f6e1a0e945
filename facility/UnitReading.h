#pragma once
// What a served unit reads for the page, each with the session token held by the caller:
// one entry of the preset list, the playing preset's chain as one entry of a preset
// document, and the backup of the internal presets as the document `qorctl export` makes.
#include "facility/UnitAccess.h"
#include "presets/PresetRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

class LinkGate;

namespace qor::facility {

// Reads preset `index` (0..102) from the unit. The entry's state is Unknown when the line
// failed (read it again later); `record` gets the preset when it was read.
PresetEntry readPresetEntry(LinkGate& gate, int index, PresetRecord* record = nullptr, bool* lineFailed = nullptr);

// The record as the one entry of a preset document ({"number","name","chain","modules"}),
// numbered as preset `displayIndex` (12, or "A" for a card preset).
QJsonObject chainEntry(const PresetRecord& record, int displayIndex);

// Reads the internal area as `qorctl backup FILE.qor` does and gives the document
// `qorctl export FILE.qor` would write of that file, byte for byte. `progress` 0..100 as
// the presets come in. False with the reason (the line, a silent unit, faults in the
// unit's data); nothing partial is given. A lost line is reported here unless
// `leaveLossReport`: a panel tells its user in its own window.
bool readBackupDocument(LinkGate& gate, const std::function<void(int)>& progress, QByteArray* document,
                        QString* error, bool leaveLossReport = false);

} // namespace qor::facility
