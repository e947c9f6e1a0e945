// The main window's safety net for edits: undo and redo of whole steps, the A/B
// comparison of the current preset with its stored state, and the question before
// the program ends with changed presets.
#include "remote/TLQForm.h"

#include "link/Commands.h"
#include "remote/PresetList.h"
#include "remote/RemoteDialogs.h"
#include "remote/RemoteEditors.h"

#include <QCloseEvent>
#include <QLineEdit>

#include <cstring>

using namespace qor;

namespace {

// How many changed presets the exit question names before it only counts the rest.
constexpr int NamedInExitQuestion = 5;

} // namespace

void TTLQForm::recordEdit(int record, const PresetRecord& before, UnitNotice notice, const QString& text)
{
    if (record < 0 || record >= ImageRecords || before == memory.presets[record])
        return;
    undoStack.push(new PresetEditCommand(
        record, before, memory.presets[record], notice,
        [this](int r, const PresetRecord& bytes, const UnitNotice& n) { restoreRecord(r, bytes, n); }, text));
    ShowPresetList();  // the row's mark
}

void TTLQForm::Undo()
{
    if (!busy() && !nameEdit->isVisible())
        undoStack.undo();
}

void TTLQForm::Redo()
{
    if (!busy() && !nameEdit->isVisible())
        undoStack.redo();
}

void TTLQForm::restoreRecord(int record, const PresetRecord& bytes, const UnitNotice& notice)
{
    // Rank and checksum stay as the last save worked them out; only what was edited returns.
    PresetRecord& rec = memory.presets[record];
    std::memcpy(rec.bytes.data() + 1, bytes.bytes.data() + 1, PresetRecord::CrcOffset - 1);
    ShowPresetList();
    if (record != memory.currentPreset)
        return;  // the unit plays another preset: nothing to tell it
    ShowModuleChain();
    if (editors_)
        editors_->refresh();
    SessionToken token = SessionToken::join(Comm1);
    if (comparing) {
        // The unit plays the stored side: the whole edited preset goes back.
        comparing = false;
        drawNameLabel();
        ActivatePreset();
        return;
    }
    switch (notice.kind) {
    case UnitNotice::Kind::Nothing: break;
    case UnitNotice::Kind::Activation: ActivatePreset(); break;
    case UnitNotice::Kind::Word:
        if (notice.block < 0)
            Link.SendCommand(Cmd::inputSet(rec.inputWord()));
        else
            SendModuleParam(notice.block, notice.slot, rec.moduleWord(notice.wordIndex));
        break;
    }
}

void TTLQForm::ToggleCompare()
{
    const int c = memory.currentPreset;
    if (busy() || c < 0 || (!comparing && !marks.changed(c)))
        return;
    SessionToken token = SessionToken::join(Comm1);
    comparing = !comparing;
    drawNameLabel();
    if (comparing)
        ops.ActivateRecord(marks.stored(c));
    else
        ActivatePreset();
}

void TTLQForm::leaveCompare(bool tellUnit)
{
    if (!comparing)
        return;
    comparing = false;
    drawNameLabel();
    if (tellUnit) {
        SessionToken token = SessionToken::join(Comm1);
        ActivatePreset();
    }
}

bool TTLQForm::runTransfer(bool (PresetTransfers::*transfer)())
{
    leaveCompare(true);
    const int loads = marks.loads();
    const bool ok = (presetTransfers.*transfer)();
    // The steps recorded before describe presets that are no longer there.
    if (marks.loads() != loads)
        undoStack.clear();
    ShowPresetList();
    return ok;
}

QString TTLQForm::exitQuestionText() const
{
    const std::vector<int> changed = marks.changedPresets();
    const int n = int(changed.size());
    QStringList lines;
    if (n > 0) {
        lines << (n == 1 ? QString("1 preset has changed since it was last loaded or saved:")
                         : QString("%1 presets have changed since they were last loaded or saved:").arg(n));
        for (int i = 0; i < n && i < NamedInExitQuestion; ++i)
            lines << QString("    %1. %2").arg(presetlist::presetLabel(changed[size_t(i)]),
                                                QString::fromLatin1(memory.presets[changed[size_t(i)]].name().c_str()));
        if (n > NamedInExitQuestion)
            lines << QString("    and %1 more").arg(n - NamedInExitQuestion);
    }
    if (marks.holderChanged())
        lines << "The card holder name has changed.";
    lines << "" << "Save before exiting?";
    return lines.join('\n');
}

bool TTLQForm::confirmExit()
{
    // A save that covers only part of the changes asks again about the rest.
    while (marks.anyChanged()) {
        RemoteDialogs::ExitOffer offer;
        offer.unit = marks.changedIn(PresetCoverage::Internal) > 0;
        offer.card = marks.changedIn(PresetCoverage::Card) > 0 || marks.holderChanged();
        // Each save reports its own failure; the program stays open after one.
        switch (dialogs_.exitQuestion(this, exitQuestionText(), offer)) {
        case RemoteDialogs::ExitChoice::Cancel: return false;
        case RemoteDialogs::ExitChoice::ExitWithoutSaving: return true;
        case RemoteDialogs::ExitChoice::SaveToUnit:
            if (!runTransfer(&PresetTransfers::SaveToUnit))
                return false;
            break;
        case RemoteDialogs::ExitChoice::SaveToCard:
            if (!runTransfer(&PresetTransfers::SaveToCard))
                return false;
            break;
        case RemoteDialogs::ExitChoice::SaveToFile:
            if (!runTransfer(&PresetTransfers::SaveToDisk))
                return false;
            break;
        }
    }
    return true;
}

void TTLQForm::closeEvent(QCloseEvent* e)
{
    if (!exitConfirmed_) {
        // While a transfer runs the question's saves could not start; keep the window.
        if (marks.anyChanged() && (busy() || !confirmExit())) {
            e->ignore();
            return;
        }
        exitConfirmed_ = true;
    }
    Timer1.stop();
    QWidget::closeEvent(e);
}
