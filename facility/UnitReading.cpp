#include "facility/UnitReading.h"

#include "facility/QuietTransferUi.h"
#include "link/Comm.h"
#include "link/LinkGate.h"
#include "link/LinkLost.h"
#include "link/UnitTexts.h"
#include "modules/ModuleKnobs.h"
#include "modules/PresetDocument.h"
#include "modules/PresetFileView.h"
#include "presets/PresetFiles.h"
#include "presets/PresetRecall.h"
#include "presets/PresetTransfers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qor::facility {

PresetEntry readPresetEntry(LinkGate& gate, int index, PresetRecord* record, bool* lineFailed)
{
    PresetEntry entry;
    entry.index = index;
    PresetRecord r;
    PresetReadFailure why = PresetReadFailure::None;
    const bool read = readUnitPreset(gate, index, r, nullptr, &why);
    if (lineFailed) *lineFailed = why == PresetReadFailure::Line;
    if (read) {
        entry.name = QString::fromLatin1(r.name().c_str());
        entry.state = PresetEntry::Stored;
        if (record) *record = r;
        return entry;
    }
    switch (why) {
    case PresetReadFailure::Empty: entry.state = PresetEntry::Empty; break;
    case PresetReadFailure::NoCard: entry.state = PresetEntry::NoCard; break;
    default: entry.state = PresetEntry::Unknown; break;  // damaged (a recall says so), or not read
    }
    return entry;
}

QJsonObject chainEntry(const PresetRecord& record, int displayIndex)
{
    const QByteArray document = qor::modules::exportPresetDocument(encodeSinglePreset(record), PresetFileKind::SinglePreset);
    const QJsonArray presets = QJsonDocument::fromJson(document).object().value(QStringLiteral("presets")).toArray();
    if (presets.isEmpty()) return {};
    // A one-preset file has no number of its own: the place it plays from, as the list names it.
    QJsonObject entry = presets.first().toObject();
    entry.insert(QStringLiteral("number"), displayIndex < InternalPresets ? QJsonValue(displayIndex + 1)
                                                                          : QJsonValue(presetNumberText(displayIndex)));
    // A JSON object keeps no order: each module's knobs as its editor lists them, beside it.
    QJsonObject knobOrder;
    const QJsonObject modules = entry.value(QStringLiteral("modules")).toObject();
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        const qor::modules::Module* module = qor::modules::moduleByKey(it.key().toStdString());
        if (!module) continue;
        QJsonArray keys;
        for (const qor::modules::Knob& knob : module->knobs)
            if (it.value().toObject().contains(QLatin1String(knob.key))) keys.append(QLatin1String(knob.key));
        knobOrder.insert(it.key(), keys);
    }
    entry.insert(QStringLiteral("knobOrder"), knobOrder);
    return entry;
}

bool readBackupDocument(LinkGate& gate, const std::function<void(int)>& progress, QByteArray* document,
                        QString* error, bool leaveLossReport)
{
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // A memory of its own: what the page shows is not touched.
    PresetMemory scratch;
    QuietTransferUi ui;
    ui.progress = progress;
    UnitOperations ops(gate, scratch, ui);
    PresetTransfers transfers(ops);
    transfers.nameEveryInvalidPreset = true;
    TComm& comm = gate.comm();
    const bool taken = transfers.LoadInternalFromUnit();
    if (comm.lost()) {
        if (!leaveLossReport) comm.takeLossReport();
        return fail(linkLostText());
    }
    if (!taken)
        return fail(ui.lastStopText().isEmpty() ? unittext::errorReadingFromQor() : ui.lastStopText());
    // As `qorctl backup` without --force: data the unit holds with faults is not written.
    if (!transfers.internalFindings().clean())
        return fail(QStringLiteral("the unit's presets have faults: %1").arg(ui.messages.join(QStringLiteral("; "))));
    // As the backup's file is written: headers as read, checksums recomputed.
    UpdateChecksums(scratch);
    const QByteArray file = encodeAllPresets(scratch);
    const QStringList findings = qor::modules::presetFileFindings(file, PresetFileKind::AllPresets);
    if (!findings.isEmpty())
        return fail(findings.join(QStringLiteral("; ")));
    *document = qor::modules::exportPresetDocument(file, PresetFileKind::AllPresets);
    if (progress) progress(100);
    return true;
}

} // namespace qor::facility
