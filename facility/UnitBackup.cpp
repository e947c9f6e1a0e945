/*
 * Reads the unit's internal presets into a scratch memory through PresetTransfers driven by a
 * windowless UI, and turns them into an all-presets document. QuietUi turns waitbar steps into
 * percentages, keeps each message on one line for the error text and answers every yes/no question
 * with no. readBackupDocument refuses when the load fails or its findings are not clean; otherwise
 * it recomputes checksums, then exports.
 */
#include "facility/UnitBackup.h"

#include "modules/PresetDocument.h"
#include "presets/PresetTransfers.h"

#include <QStringList>

namespace qor::facility {

namespace {

// The transfer's window without one: progress to the caller, messages kept for the answer,
// every question answered no (as qorctl answers them).
class QuietUi : public TransferUi {
public:
    explicit QuietUi(const std::function<void(int)>& progress) : progress_(progress) {}
    // Newlines become spaces and runs of whitespace collapse, so messages later joined with "; "
    // stay one line; a yes/no question gets No, any other gets Ok.
    Answer MessageBox(const QString& text, const QString&, Icon, Buttons buttons) override
    {
        messages << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    bool ChooseFile(FileDialog, QString&, int&) override { return false; }
    void ShowWaitbar(int step, int total) override
    {
        // Nothing is reported before the first step or when the total is zero. Step 25 of 50 gives
        // 50, and the clamp holds an overshooting step at 100.
        if (progress_ && step > 0 && total > 0) progress_(std::clamp(step * 100 / total, 0, 100));
    }
    void SetHourglass(bool) override {}
    void ShowPresetList() override {}
    void ShowModuleChain() override {}
    void PlaceElevator() override {}

    QStringList messages;

private:
    std::function<void(int)> progress_;
};

} // namespace

BackupOutcome readBackupDocument(LinkGate& gate, const std::function<void(int percent)>& progress)
{
    PresetMemory scratch;
    QuietUi ui(progress);
    UnitOperations ops(gate, scratch, ui);
    PresetTransfers transfers(ops);
    transfers.nameEveryInvalidPreset = true;
    BackupOutcome out;
    const bool taken = transfers.LoadInternalFromUnit();
    // A load that ran but found faults is refused as well, and its error gets a prefix that sets
    // it apart from a read that never finished.
    if (!taken || !transfers.internalFindings().clean()) {
        out.error = ui.messages.isEmpty() ? QStringLiteral("the unit's presets could not be read")
                                          : ui.messages.join(QStringLiteral("; "));
        if (taken)
            out.error = QStringLiteral("the unit's data has faults: ") + out.error;
        return out;
    }
    // As the file is saved: headers as read, checksums recomputed.
    UpdateChecksums(scratch);
    out.document = modules::exportPresetDocument(encodeAllPresets(scratch), PresetFileKind::AllPresets);
    out.ok = !out.document.isEmpty();
    if (!out.ok) out.error = QStringLiteral("the presets read could not be written as a document");
    if (progress) progress(100);
    return out;
}

} // namespace qor::facility
