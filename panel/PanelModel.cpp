#include "panel/PanelModel.h"

#include "link/PresetWord.h"
#include "modules/ModuleKinds.h"
#include "panel/PresetList.h"
#include "presets/AreaHeader.h"
#include "presets/PresetRecall.h"

#include <QTime>

#include <cstring>

namespace qor {

PanelModel::PanelModel(UnitSession& s, TransferUi& ui, QObject* parent)
    : QObject(parent), session(s), ops(s.gate, memory, ui), ui_(ui)
{
    transfers.setMarks(&marks);
    connect(&session, &UnitSession::connectionChanged, this, &PanelModel::followConnection);
    // The unit is kept alive while a preset is selected: from the first selection on, not
    // while the panel only waits for the user's choice.
    session.gate.keepAlive.setWanted([this] { return memory.currentPreset >= 0; });
}

PresetRecord* PanelModel::current()
{
    const int c = memory.currentPreset;
    if (c < 0 || c >= ImageRecords)
        return nullptr;
    return &memory.presets[c];
}

const PresetRecord* PanelModel::playing() const
{
    const int c = memory.currentPreset;
    if (c < 0 || c >= ImageRecords)
        return nullptr;
    return comparing_ ? &marks.stored(c) : &memory.presets[c];
}

QString PanelModel::title() const
{
    const PresetRecord* rec = playing();
    if (!rec)
        return {};
    const QString t = QString("Preset %1: \"%2\"")
                          .arg(presetlist::presetLabel(memory.currentPreset), QString::fromLatin1(rec->name().c_str()));
    // While B plays the box says so first, where it cannot be cut off.
    return comparing_ ? "B: stored  " + t : t;
}

void PanelModel::startWithPlaceholders()
{
    for (int i = 0; i < ImageRecords; ++i) {
        ResetPreset(memory.presets[i]);
        memory.presets[i].setName(
            i < InternalPresets ? "PRESET " + std::to_string(i / 2 + (i % 2) * 50 + 1) : std::string());
    }
    memory.internalHeader.stamp(TodayAsHeaderDate());
    for (int i = 12; i < AreaHeader::Size; ++i)  // no area CRC until a save computes it
        memory.internalHeader.bytes[i] = 0;
    memory.cardHeader = memory.internalHeader;
    memory.clearHolderName();
    memory.unitActivePreset = {255, 0};  // the unit was not asked yet
    memory.listOffset = 0;
    // Only what the user changes is marked.
    marks.markPlaceholders();
    memory.currentPreset = -1;
    comparing_ = false;
    undoStack.clear();
}

// ---------------------------------------------------------------- the unit

void PanelModel::keepAlive()
{
    session.gate.keepAlive.tick();
}

int PanelModel::activate()
{
    if (!current())
        return 0;
    SessionToken token = SessionToken::join(session.comm);
    return playEdited() ? 0 : 1;
}

bool PanelModel::play(const PresetRecord& record)
{
    if (ops.ActivateRecord(record) == 0)
        return true;
    if (ops.activationReachedUnit())
        dropSelection();
    return false;
}

bool PanelModel::playEdited()
{
    if (play(memory.presets[memory.currentPreset]))
        return true;
    if (current())
        dropSelection();
    return false;
}

void PanelModel::dropSelection()
{
    memory.currentPreset = -1;
    comparing_ = false;
    emit changed(Shown | CloseEditors | Cover);
}

void PanelModel::followConnection(bool connected)
{
    if (!connected) {
        comparing_ = false;
        emit changed(CloseEditors | Cover);
        return;
    }
    SessionToken token = SessionToken::join(session.comm);
    memory.currentPreset = -1;
    comparing_ = false;
    memory.unitActivePreset = {255, 0};
    transfers.readUnitActivePreset();
    emit changed(CloseEditors | Cover | List | Name);
}

// ---------------------------------------------------------------- selecting

int PanelModel::select(int rec, const QString& source)
{
    if (rec < 0 || rec >= ImageRecords || rec == memory.currentPreset)
        return 0;
    SessionToken token = SessionToken::join(session.comm);
    const QString number = presetNumberText(RecordToDisplay(rec));
    auto tell = [&](const QString& result) {
        if (!source.isEmpty())
            emit recalled(QStringLiteral("recall %1 from %2: %3").arg(number, source, result));
    };
    const int before = memory.currentPreset;
    memory.currentPreset = rec;
    comparing_ = false;  // the new preset's activation replaces whatever played
    // An editor open on the preset before would send its knobs into this one.
    emit changed(Shown | CloseEditors);
    if (!play(memory.presets[rec])) {
        // The unit did not take it: the panel must not show it as playing. Unless the
        // unit took none of it, the preset before no longer plays either.
        if (current())
            memory.currentPreset = before;
        emit changed(Shown | Cover);
        tell(QStringLiteral("the unit did not take it"));
        return 1;
    }
    tell(QStringLiteral("OK ") + presetNowPlaying(RecordToDisplay(rec), memory.presets[rec]));
    return 0;
}

// ---------------------------------------------------------------- edits

bool PanelModel::moveModule(int from, int to)
{
    PresetRecord* rec = current();
    if (!rec || from == to)
        return false;
    const PresetRecord before = *rec;
    leaveCompare(false);  // the activation below plays the edited preset
    moveChainSlot(rec->bytes.data() + PresetRecord::ChainOffset, PresetRecord::ChainSlots, from, to);
    if (before == *rec)
        return false;
    SessionToken token = SessionToken::join(session.comm);
    const int c = memory.currentPreset;
    emit changed(Chain | Editors);
    // Recorded first: an activation the unit leaves unfinished deselects the preset.
    recordEdit(c, before, UnitNotice::activation(), "Move Module");
    playEdited();
    return true;
}

bool PanelModel::switchModule(int slot)
{
    PresetRecord* rec = current();
    const ModuleKindInfo* k = rec ? moduleKindInfo(rec->chain(slot)) : nullptr;
    if (!k || k->block < 0 || k->onWord < 0)
        return false;  // the input has no switch
    // A row press during the wait would activate a preset whose frames the port drops
    // (one transaction at a time): the token keeps it out.
    SessionToken token = SessionToken::join(session.comm);
    const PresetRecord before = *rec;
    leaveCompare(true);
    if (!current())
        return false;  // the unit left the edited preset unfinished: nothing is selected
    const uint32_t word = rec->moduleWord(k->onWord) ^ ModuleOnBit;
    rec->setModuleWord(k->onWord, word);
    emit changed(Chain | Editors);
    sendWord(k->block, slot + k->slotAdd, word);
    recordEdit(memory.currentPreset, before, UnitNotice::word(k->block, slot + k->slotAdd, k->onWord), "Switch");
    return true;
}

void PanelModel::rename(const std::string& name)
{
    PresetRecord* rec = current();
    if (!rec)
        return;
    const PresetRecord before = *rec;
    rec->setName(name.substr(0, PresetRecord::MaxNameLength));
    if (before == *rec)
        return;
    const int c = memory.currentPreset;
    leaveCompare(true);
    emit changed(Name | List | Editors);
    recordEdit(c, before, UnitNotice{}, "Rename");
}

void PanelModel::setHolderName(const std::string& name)
{
    memory.setHolderText(name);
    emit changed(List);
}

void PanelModel::copy(int record)
{
    if (record < 0 || record >= ImageRecords)
        return;
    clipboard_ = memory.presets[record];
    clipboardFull_ = true;
}

bool PanelModel::paste(int record)
{
    if (record < 0 || record >= ImageRecords || !clipboardFull_)
        return false;
    const PresetRecord before = memory.presets[record];
    memory.presets[record] = clipboard_;
    recordEdit(record, before, UnitNotice::activation(), "Paste");
    emit changed(List);
    if (record == memory.currentPreset) {
        leaveCompare(false);  // the activation below plays the pasted preset
        // From the popup menu no button holds the token: without it a row press during
        // the activation would select a preset the unit never gets.
        SessionToken token = SessionToken::join(session.comm);
        emit changed(Chain | Name | Editors);
        playEdited();
    }
    return true;
}

void PanelModel::setWord(int index, uint32_t word)
{
    if (PresetRecord* rec = current(); rec && !comparing_)
        rec->setWord(index, word);
}

void PanelModel::sendWord(int block, int slot, uint32_t word)
{
    SendPresetWord(session.gate, block, slot, word);
}

void PanelModel::recordEdit(int record, const PresetRecord& before, UnitNotice notice, const QString& text)
{
    if (record < 0 || record >= ImageRecords || before == memory.presets[record])
        return;
    undoStack.push(new PresetEditCommand(
        record, before, memory.presets[record], notice,
        [this](int r, const PresetRecord& bytes, const UnitNotice& n) { restoreRecord(r, bytes, n); }, text));
    emit changed(List);  // the row's mark
}

void PanelModel::undo()
{
    if (!busy())
        undoStack.undo();
}

void PanelModel::redo()
{
    if (!busy())
        undoStack.redo();
}

void PanelModel::restoreRecord(int record, const PresetRecord& bytes, const UnitNotice& notice)
{
    // Rank and checksum stay as the last save worked them out; only what was edited returns.
    PresetRecord& rec = memory.presets[record];
    std::memcpy(rec.bytes.data() + 1, bytes.bytes.data() + 1, PresetRecord::CrcOffset - 1);
    if (record != memory.currentPreset) {
        emit changed(List);
        return;  // the unit plays another preset: nothing to tell it
    }
    SessionToken token = SessionToken::join(session.comm);
    if (comparing_) {
        // The unit plays the stored side: the whole edited preset goes back.
        comparing_ = false;
        emit changed(Shown);
        playEdited();
        return;
    }
    emit changed(Shown);
    tellUnit(notice);
}

void PanelModel::tellUnit(const UnitNotice& notice)
{
    const PresetRecord& rec = memory.presets[memory.currentPreset];
    switch (notice.kind) {
    case UnitNotice::Kind::Nothing: break;
    case UnitNotice::Kind::Activation: playEdited(); break;
    case UnitNotice::Kind::Word:
        sendWord(notice.block, notice.slot, notice.block < 0 ? rec.inputWord() : rec.moduleWord(notice.wordIndex));
        break;
    }
}

// ---------------------------------------------------------------- A/B

void PanelModel::toggleCompare()
{
    const int c = memory.currentPreset;
    if (busy() || c < 0 || (!comparing_ && !marks.changed(c)))
        return;
    SessionToken token = SessionToken::join(session.comm);
    comparing_ = !comparing_;
    emit changed(Chain | Name | Editors);
    // A side the unit took none of leaves the other playing.
    if (!play(comparing_ ? marks.stored(c) : memory.presets[c]) && current()) {
        comparing_ = !comparing_;
        emit changed(Chain | Name | Editors);
    }
}

void PanelModel::leaveCompare(bool tellUnit)
{
    if (!comparing_)
        return;
    comparing_ = false;
    emit changed(Chain | Name | Editors);
    if (tellUnit) {
        SessionToken token = SessionToken::join(session.comm);
        playEdited();
    }
}

// ---------------------------------------------------------------- transfers

bool PanelModel::run(Transfer transfer)
{
    // B plays on through a transfer that replaces and stores nothing (a cancelled dialog,
    // a refused question, a failure before any preset moved).
    SessionToken token = SessionToken::join(session.comm);
    const int c = memory.currentPreset;
    const PresetRecord storedBefore = c >= 0 ? marks.stored(c) : PresetRecord{};
    const int loads = marks.loads();
    bool ok = false;
    switch (transfer) {
    case Transfer::LoadFromUnit: ok = transfers.LoadFromUnit().ok; break;
    case Transfer::SaveToUnit: ok = transfers.SaveToUnit().ok; break;
    case Transfer::LoadFromDisk: ok = transfers.LoadFromDisk().ok; break;
    case Transfer::SaveToDisk: ok = transfers.SaveToDisk().ok; break;
    case Transfer::SaveToCard: ok = transfers.SaveToCard().ok; break;
    }
    // Once the selected preset was loaded or stored, B is no longer what the unit plays
    // as stored: the preset as it is now plays, and the panel shows it.
    if (comparing_ && (marks.loads() != loads || !(marks.stored(c) == storedBefore)))
        leaveCompare(true);
    // The steps recorded before describe presets that are no longer there.
    if (marks.loads() != loads) {
        undoStack.clear();
        emit changed(Shown);
    } else {
        emit changed(List | Name);
    }
    return ok;
}

} // namespace qor
