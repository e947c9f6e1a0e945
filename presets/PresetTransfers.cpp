/*
 * Carries the preset image between the program and the unit, its smart card and preset files, for
 * the load and save jobs. Each job first clears the last stop. A load asks the user before unsaved
 * changes would be replaced. Every transfer reads or writes through UnitOperations and its link,
 * and data enters PresetMemory only after it has been read completely. Once a transfer is done,
 * the attached PresetMarks, if any, is told which coverage is now stored, and finish turns the
 * outcome into a JobResult that carries the UI's last stop text.
 */
#include "presets/PresetTransfers.h"

#include "link/ReadSixteen.h"
#include "link/UnitTexts.h"
#include "support/ReplaceFile.h"

#include "presets/Crc16.h"
#include "presets/IncomingArea.h"
#include "presets/NameRanking.h"

#include "link/Comm.h"
#include "link/Commands.h"
#include "link/LinkGate.h"

#include <cstring>

namespace qor {

namespace {

// Shown for a file that is too short or whose header lacks the magic value.
const QString kInvalidFile = QStringLiteral("Invalid Preset Data File.");

} // namespace

PresetTransfers::PresetTransfers(UnitOperations& ops) : ops_(ops), m_(ops.memory()), ui_(ops.ui()) {}

bool PresetTransfers::mayReplace(int changedPresets, bool holderChanged, int changedOnCard, bool holderOnCard)
{
    // Nothing would be lost, so no question is asked.
    if (changedPresets == 0 && !holderChanged && changedOnCard == 0 && !holderOnCard)
        return true;
    QString text;
    if (changedPresets > 0 || holderChanged) {
        // Example: 0 presets with a changed holder gives "The changed card holder name has", and 3
        // presets give "3 changed presets have".
        const QString what = changedPresets == 0 ? QStringLiteral("The changed card holder name has")
            : changedPresets == 1               ? QStringLiteral("1 changed preset has")
                                                : QStringLiteral("%1 changed presets have").arg(changedPresets);
        text += what + QStringLiteral(" not been saved and will be replaced.\n");
    }
    if (changedOnCard > 0 || holderOnCard) {
        // Example: 2 card presets with a changed holder give "2 changed card presets and the
        // changed card holder name have".
        QString what = changedOnCard == 0 ? QString()
            : changedOnCard == 1          ? QStringLiteral("1 changed card preset")
                                          : QStringLiteral("%1 changed card presets").arg(changedOnCard);
        if (holderOnCard)
            what = what.isEmpty() ? QStringLiteral("The changed card holder name has")
                                  : what + QStringLiteral(" and the changed card holder name have");
        else
            what += changedOnCard == 1 ? QStringLiteral(" has") : QStringLiteral(" have");
        text += what + QStringLiteral(" not been saved and will be replaced if a card is in the unit.\n");
    }
    // Only a Yes answer lets the load go on.
    return ui_.MessageBox(text + QStringLiteral("Load anyway?"), unittext::qorCaption(), TransferUi::Icon::Warning,
                          TransferUi::Buttons::YesNo)
        == TransferUi::Answer::Yes;
}

void PresetTransfers::markStored(PresetCoverage coverage, int record, bool loaded)
{
    // Without an attached PresetMarks nothing is tracked, and loads go ahead without asking.
    if (marks_)
        marks_->markStored(coverage, record, loaded);
}

bool PresetTransfers::readUnitActivePreset()
{
    TComm& comm = ops_.comm();
    const QByteArray ask = Cmd::single(Cmd::GetActivePreset);
    ops_.gate().SendCommand(ask);
    SendUntil(ops_.gate(), ask, Cmd::GetActivePresetTries, TComm::Answered);
    if (comm.State != TComm::Answered)
        return false;
    // An answer of another length is reported as a read error, while no answer at all returns
    // false with no message.
    if (comm.EmpfAnz != 2) {
        ops_.unitError(unittext::errorReadingFromQor());
        return false;
    }
    // Only a preset that exists is taken: anything else would select a record that is not there.
    const uint8_t area = comm.rxBuffer()[0], number = comm.rxBuffer()[1];
    // Area 0 accepts numbers 1..100 and area 1 accepts 1..3; for example, area 1 with number 4 is
    // ignored and the image keeps its previous value.
    if (!((area == 0 && number >= 1 && number <= 100) || (area == 1 && number >= 1 && number <= 3)))
        return false;
    m_.unitActivePreset = {area, number};
    // Only an internal preset scrolls the list: number 30 with offset 0 moves the offset to 13.
    if (area == 0) {
        m_.scrollToPreset(number);
        ui_.PlaceElevator();
    }
    return true;
}

JobResult PresetTransfers::LoadFromUnit()
{
    ui_.forgetStop();
    // The unit's load replaces the internal presets, and the card presets and the holder
    // name when a card is in the unit, which is not known yet.
    if (marks_ && !mayReplace(marks_->changedIn(PresetCoverage::Internal), false,
                              marks_->changedIn(PresetCoverage::Card), marks_->holderChanged()))
        return finish(false);
    HourglassScope hourglass(ui_);
    // Flags and findings from an earlier load are cleared so callers read only this load's
    // results.
    internalTakenOver_ = cardTakenOver_ = cardBrokenOff_ = false;
    internalFindings_ = cardFindings_ = AreaFindings();

    // The image is unchanged when this fails.
    if (!LoadInternalFromUnit()) {
        ui_.progressHide();
        return finish(false);
    }
    // A program that keeps the unit alive (the panel) keeps it alive within the transfer
    // too, and plays the selected preset again once it is loaded.
    const bool keepingAlive = ops_.gate().keepAlive.isOn();
    // The holder name belongs to the card part: it is replaced with the card's presets, and
    // kept with them when no card is read (emptying it would lose it at the next card save).
    bool cardOk = true;
    // Without a card, cardOk stays true, and the card image and holder name are kept as they were.
    if (ops_.QueryCardPresent() != 0) {
        cardOk = LoadCardFromUnit(keepingAlive);
        // A card read that broke off has left the card image untouched, but the internal area has
        // already been replaced.
        if (cardBrokenOff_) {
            // The internal presets are already taken over:
            // the list must show them, not what was there before the load.
            ui_.ShowPresetList();
            ui_.progressHide();
            return finish(false);
        }
    }

    // A failed read of the active preset does not fail the load.
    readUnitActivePreset();
    ui_.ShowPresetList();
    // The current preset is played again only when keep-alive was on and a preset is current.
    if (keepingAlive && m_.currentPreset >= 0) {
        ui_.ShowModuleChain();
        ops_.ActivatePreset();
    }
    ui_.progressHide();
    // At this point cardOk is false only when the card header could not be read; a header without
    // the magic value lets the load succeed without the card.
    return finish(cardOk);
}

JobResult PresetTransfers::finish(bool ok) const
{
    // The error text is the UI's last stop, which each job clears first with forgetStop.
    return {ok, ok ? QString() : ui_.lastStopText(), 0, {}};
}

bool PresetTransfers::LoadInternalFromUnit()
{
    LinkGate& gate = ops_.gate();
    // Reset so that a failed read leaves both showing that nothing was taken over.
    internalTakenOver_ = false;
    internalFindings_ = AreaFindings();

    AreaHeader header;
    // The header is read and checked before the records, and a missing magic value stops the load
    // with the image unchanged.
    if (!readSixteen(gate, Cmd::memRead(Cmd::PresetAreaHeaderAddress), Cmd::MemReadTries, header.bytes.data())) {
        ops_.unitError(unittext::errorReadingFromQor());
        return false;
    }
    if (header.magic() != AreaHeader::Magic) {
        ops_.unitError(QStringLiteral("Invalid Preset Data."));
        return false;
    }

    ui_.processEvents();
    const bool keepingAlive = ops_.gate().keepAlive.isOn();
    // Read into a local buffer: 12800 bytes in 800 reads of 16.
    std::array<uint8_t, InternalAreaBytes> area{};
    ui_.progressShow(QString(), InternalAreaBytes);
    for (int done = 0; done < InternalAreaBytes; done += 16) {
        if (!readSixteen(gate, Cmd::memRead(Cmd::PresetRecordsAddress + static_cast<uint32_t>(done)),
                         Cmd::MemReadTries, area.data() + done)) {
            ops_.unitError(unittext::errorReadingFromQor());
            return false; // image unchanged
        }
        ui_.progressPosition(done + 16);
        // Every 384 bytes, that is every 24 reads, the keep-alive timer handler runs if keep-alive
        // is on.
        if ((done + 16) % 384 == 0 && keepingAlive)
            ops_.Timer1Timer();
    }
    // The whole area is handed over with the unit's message set, and only after that is it marked
    // stored as a load.
    internalFindings_ = TakeOverIncomingArea(header, area, UnitAreaMessages, m_, ui_, nameEveryInvalidPreset);
    internalTakenOver_ = true;
    markStored(PresetCoverage::Internal, -1, true);
    return true;
}

bool PresetTransfers::LoadCardFromUnit(bool keepingAlive)
{
    LinkGate& gate = ops_.gate();
    cardBrokenOff_ = false;
    AreaHeader header;
    const bool headerRead =
        readSixteen(gate, Cmd::smartCardRead(Cmd::CardHeaderAddress), Cmd::SmartCardReadTries, header.bytes.data());
    // A failed read leaves the header as it was made: empty.
    if (!headerRead)
        ops_.unitError(unittext::errorReadingFromQor());
    // A header that was read but lacks the magic value returns true, so the card is skipped and
    // the load still succeeds; an unread header returns false after both messages.
    if (!headerRead || header.magic() != AreaHeader::Magic) {
        // An unread header is no valid card either; the load goes on without the card.
        ops_.unitError(QStringLiteral("Invalid smartcard data."));
        return headerRead;
    }

    auto readPiece = [&](uint16_t address, uint8_t* into) {
        if (!readSixteen(gate, Cmd::smartCardRead(address), Cmd::SmartCardReadTries, into)) {
            ops_.unitError(QStringLiteral("Error reading from smartcard."));
            // Tells LoadFromUnit that the card read broke off; no card data has been taken into
            // the image by then.
            cardBrokenOff_ = true;
            return false;
        }
        return true;
    };
    std::array<uint8_t, HolderNameBytes> holder{};
    // The 32-byte holder name comes in two 16-byte reads.
    if (!readPiece(Cmd::CardHolderAddress, holder.data()) || !readPiece(Cmd::CardHolderAddress + 16, holder.data() + 16))
        return false;
    std::array<uint8_t, CardAreaBytes> area{};
    // 48 reads of 16 bytes; the keep-alive handler runs after 384 and after 768 bytes.
    for (int done = 0; done < CardAreaBytes; done += 16) {
        if (!readPiece(static_cast<uint16_t>(Cmd::CardPresetsAddress + done), area.data() + done))
            return false;
        if ((done + 16) % 384 == 0 && keepingAlive)
            ops_.Timer1Timer();
    }

    // A CRC mismatch is recorded and reported, but the card is still taken over; a header that
    // declares no error detection only draws a warning.
    if (!header.hasNoErrorDetection()) {
        if (Crc16(area.data(), area.size()) != header.areaCrc()) {
            cardFindings_.checksumMismatch = true;
            ops_.unitError(QStringLiteral("Invalid Smartcard checksum."));
        }
    } else {
        ui_.Warning(QStringLiteral("Smartcard contains no error detection checkworks."));
    }
    // The header and holder name are taken over before the presets are validated.
    m_.cardHeader = header;
    m_.holderName = holder;
    // One flag per card preset A..C; each flagged slot is counted and warned about.
    const auto invalid = ValidateCardArea(area);
    for (int slot = 0; slot < 3; ++slot)
        if (invalid[slot]) {
            ++cardFindings_.invalidPresets;
            ui_.Warning(QStringLiteral("Smartcard Preset %1 is invalid - set to default!").arg(QChar('A' + slot)));
        }
    // Written after ValidateCardArea, so the image receives the checked area.
    m_.setCardArea(area.data());
    cardTakenOver_ = true;
    markStored(PresetCoverage::Card, -1, true);
    return true;
}

JobResult PresetTransfers::SaveToUnit()
{
    ui_.forgetStop();
    HourglassScope hourglass(ui_);
    TComm& comm = ops_.comm();
    LinkGate& gate = ops_.gate();

    // Two bytes are expected, and a first byte of zero forbids saving to the unit.
    SendUntil(gate, Cmd::single(Cmd::GetPermissions), Cmd::GetPermissionsTries, TComm::Answered);
    if (comm.State != TComm::Answered || comm.EmpfAnz != 2) {
        ops_.unitError(unittext::errorReadingPermissions());
        ui_.progressHide();
        return finish(false);
    }
    if (comm.rxBuffer()[0] == 0) {
        ops_.unitError(QStringLiteral("Save to QOR not allowed.\nPlease run QOR configuration to enable this feature."));
        ui_.progressHide();
        return finish(false);
    }
    // The header gets the default value and today's date, and the names are ranked, all before
    // anything is written, so the ranks go out with the area.
    m_.internalHeader.setHeaderValue(AreaHeader::DefaultValue);
    m_.internalHeader.setDate(TodayAsHeaderDate());
    RankPresetNames(m_);
    // A unit that never reported ready may not have taken what follows: the save goes
    // on, as the panel always did, but does not count as done.
    unitWasReady_ = ops_.PrepareBlockAndWait(Cmd::PresetBlock) == 0;

    // The header is written only after the whole area has gone through; a failed area write skips
    // it.
    bool ok = ops_.WritePresetArea(Cmd::PresetRecordsAddress) == 0;
    if (ok)
        ok = ops_.WriteUnitMemory(Cmd::PresetAreaHeaderAddress, m_.internalHeader.bytes.data(), AreaHeader::Size) == 0;
    if (!ok)
        ops_.unitError(QStringLiteral("Error writing to QOR! Internal Presets may be damaged."));
    else if (!unitWasReady_)
        // Every frame was acknowledged, but by a unit that never said it was ready to take
        // them: the presets stay marked as not saved, and the user hears why.
        ops_.unitError(unittext::transmissionError());
    else
        markStored(PresetCoverage::Internal);

    // The unit's active preset becomes current only when no preset is selected. Example: area 0
    // with number 51 gives display 50 and record 1; area 1 with number 2 gives display 101 and
    // record 102.
    if (m_.currentPreset < 0 && readUnitActivePreset()) {
        const int area = m_.unitActivePreset[0], number = m_.unitActivePreset[1];
        m_.currentPreset = area == 0 ? DisplayToRecord(number - 1) : DisplayToRecord(number + 99);
        ui_.ShowPresetList();
        ui_.ShowModuleChain();
        ops_.ActivatePreset();
    }
    ui_.progressHide();
    // Success needs every write to succeed and the unit to have reported ready.
    return finish(ok && unitWasReady_);
}

JobResult PresetTransfers::SaveToCard()
{
    ui_.forgetStop();
    HourglassScope hourglass(ui_);
    TComm& comm = ops_.comm();
    LinkGate& gate = ops_.gate();
    // The card is checked before the checksums and the permissions.
    if (ops_.QueryCardPresent() == 0) {
        ops_.unitError(QStringLiteral("Smartcard not present.\nPlease insert card and try again."));
        ui_.progressHide();
        return finish(false);
    }
    // Recomputes all record CRCs and the card header's area CRC, which is carried over when the
    // header is stamped below.
    UpdateChecksums(m_);
    SendUntil(gate, Cmd::single(Cmd::GetPermissions), Cmd::GetPermissionsTries, TComm::Answered);
    if (comm.State != TComm::Answered || comm.EmpfAnz != 2) {
        ops_.unitError(unittext::errorReadingPermissions());
        ui_.progressHide();
        return finish(false);
    }
    // A second permission byte other than zero blocks the card save.
    if (comm.rxBuffer()[1] != 0) {
        ops_.unitError(
            QStringLiteral("Save to SmartCard not allowed.\nPlease run QOR configuration to enable this feature."));
        ui_.progressHide();
        return finish(false);
    }

    const bool keepingAlive = ops_.gate().keepAlive.isOn();
    // Each 16-byte block goes through WriteCardVerified, and only a result of 0 counts as written.
    auto write = [&](uint16_t address, const uint8_t* data) {
        return ops_.WriteCardVerified(
                   Cmd::smartCardWrite(address, QByteArray(reinterpret_cast<const char*>(data), 16)))
            == 0;
    };
    bool ok = true;
    const uint8_t zeros[16] = {};
    // The header block is zeroed first and rewritten at the end, and the chain stops at the first
    // failed write.
    ok = write(Cmd::CardHeaderAddress, zeros) && write(Cmd::CardHolderAddress, m_.holderName.data())
        && write(Cmd::CardHolderAddress + 16, m_.holderName.data() + 16);
    const auto area = m_.cardArea();
    ui_.progressShow(QString(), CardAreaBytes);
    // The loop ends at the first failed block; the 768 bytes make 48 blocks.
    for (int done = 0; ok && done < CardAreaBytes; done += 16) {
        const uint16_t address = static_cast<uint16_t>(Cmd::CardPresetsAddress + done);
        ok = write(address, area.data() + done);
        ui_.progressPosition(done + 16);
        // After each block that does not end on a 128-byte boundary, the keep-alive handler runs
        // if it is on and the write cycle is awaited. Blocks ending at 16..112 wait, the one
        // ending at 128 does not.
        if (ok && (done + 16) % 128 != 0) {
            if (keepingAlive) ops_.Timer1Timer();
            ops_.WaitCardWriteCycle(address);
        }
    }
    if (ok) {
        // Written last, so a card whose write broke off carries no valid header.
        const uint16_t crc = m_.cardHeader.areaCrc();
        m_.cardHeader.stamp(TodayAsHeaderDate());
        m_.cardHeader.setAreaCrc(crc);
        ok = write(Cmd::CardHeaderAddress, m_.cardHeader.bytes.data());
    }
    // The card is marked stored only when every block, header included, was written.
    if (ok)
        markStored(PresetCoverage::Card);
    else
        ops_.unitError(QStringLiteral(
            "Error writing smartcard! \nSmartcard data may be invalid! \nCheck card and QOR connections and try again."));
    ui_.progressHide();
    return finish(ok);
}

JobResult PresetTransfers::SaveToDisk()
{
    ui_.forgetStop();
    QString path;
    int filter = 1;
    if (!ui_.ChooseFile(TransferUi::FileDialog::Save, path, filter))
        return finish(false);
    // Filter 2 is the card file and 3 a single preset; anything else is the full internal file.
    const PresetFileKind kind = filter == 2 ? PresetFileKind::CardPresets
        : filter == 3                       ? PresetFileKind::SinglePreset
                                            : PresetFileKind::AllPresets;
    return SaveFile(path, kind);
}

JobResult PresetTransfers::SaveFile(const QString& path, PresetFileKind kind)
{
    ui_.forgetStop();
    // Checksums are refreshed first so the encoded file carries current CRCs.
    UpdateChecksums(m_);
    QByteArray data;
    switch (kind) {
    case PresetFileKind::CardPresets: data = encodeCardPresets(m_); break;
    case PresetFileKind::SinglePreset:
        // With no current preset, record 0 (preset 1) is saved, and the same record is marked
        // stored below.
        if (m_.currentPreset < 0) {
            ui_.Warning(QStringLiteral("No preset activated.\n Saving Preset 1."));
            data = encodeSinglePreset(m_.presets[0]);
        } else {
            data = encodeSinglePreset(m_.presets[m_.currentPreset]);
        }
        break;
    case PresetFileKind::AllPresets: data = encodeAllPresets(m_); break;
    }
    // The marks change only after the file has been replaced.
    if (!replaceFile(path, data)) {
        ui_.Error(unittext::errorWritingFile());
        return finish(false);
    }
    switch (kind) {
    case PresetFileKind::CardPresets: markStored(PresetCoverage::Card); break;
    case PresetFileKind::SinglePreset: markStored(PresetCoverage::OnePreset, m_.currentPreset < 0 ? 0 : m_.currentPreset); break;
    case PresetFileKind::AllPresets: markStored(PresetCoverage::Internal); break;
    }
    return finish(true);
}

JobResult PresetTransfers::LoadFromDisk()
{
    ui_.forgetStop();
    QString path;
    int filter = 1;
    if (!ui_.ChooseFile(TransferUi::FileDialog::Open, path, filter))
        return finish(false);
    const PresetFileKind kind = filter == 2 ? PresetFileKind::CardPresets
        : filter == 3                       ? PresetFileKind::SinglePreset
                                            : PresetFileKind::AllPresets;
    // The coverage decides which changes the question counts: for a single preset, the current
    // record or record 0 when none is current; the holder name only for a card file.
    const PresetCoverage covers = kind == PresetFileKind::CardPresets ? PresetCoverage::Card
        : kind == PresetFileKind::SinglePreset                        ? PresetCoverage::OnePreset
                                                                      : PresetCoverage::Internal;
    if (marks_ && !mayReplace(marks_->changedIn(covers, m_.currentPreset < 0 ? 0 : m_.currentPreset),
                              covers == PresetCoverage::Card && marks_->holderChanged()))
        return finish(false);
    return LoadFile(path, kind);
}

JobResult PresetTransfers::LoadFile(const QString& path, PresetFileKind kind)
{
    ui_.forgetStop();
    QByteArray data;
    if (!readFileLimited(path, presetFileSize(kind), data)) {
        ui_.Error(unittext::errorReadingFile());
        return finish(false);
    }
    return LoadFileData(data, kind);
}

JobResult PresetTransfers::LoadFileData(const QByteArray& data, PresetFileKind kind)
{
    ui_.forgetStop();
    // A short file is not of this format: nothing past its end may be taken for presets.
    if (!acceptPresetFileData(data, kind)) {
        ui_.Error(kInvalidFile);
        return finish(false);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    // Findings are cleared so they describe only this file.
    fileFindings_ = AreaFindings();
    switch (kind) {
    case PresetFileKind::CardPresets: {
        AreaHeader header;
        // The card file layout is the header, then the 32-byte holder name, then the 768-byte card
        // area.
        std::memcpy(header.bytes.data(), bytes, AreaHeader::Size);
        if (header.magic() != AreaHeader::Magic) {
            ui_.Error(kInvalidFile);
            return finish(false);
        }
        // The holder name enters the image as soon as the magic value checks out, before the CRC
        // and preset checks.
        std::memcpy(m_.holderName.data(), bytes + AreaHeader::Size, HolderNameBytes);
        std::array<uint8_t, CardAreaBytes> area{};
        std::memcpy(area.data(), bytes + AreaHeader::Size + HolderNameBytes, CardAreaBytes);
        // A mismatch is recorded and reported, but the file is still taken over.
        if (Crc16(area.data(), area.size()) != header.areaCrc()) {
            fileFindings_.checksumMismatch = true;
            ui_.Error(QStringLiteral("Invalid Smartcard Preset File Checksum."));
        }
        for (int slot = 0; slot < 3; ++slot) {
            PresetRecord r;
            // Card presets sit 256 bytes apart, as records 100, 102 and 104; the spare records
            // between them are taken over from the file as they are.
            std::memcpy(r.bytes.data(), area.data() + slot * 256, PresetRecord::Size);
            if (ValidatePreset(r)) {
                ++fileFindings_.invalidPresets;
                ui_.Warning(QStringLiteral("Preset %1 is invalid - set to default!").arg(QChar('A' + slot)));
                // The reset default is named after its slot; slot 1, for example, becomes "PRESET
                // B".
                r.setName(std::string("PRESET ") + char('A' + slot));
            }
            std::memcpy(area.data() + slot * 256, r.bytes.data(), PresetRecord::Size);
        }
        m_.cardHeader = header;
        m_.setCardArea(area.data());
        markStored(PresetCoverage::Card, -1, true);
        break;
    }
    case PresetFileKind::SinglePreset: {
        PresetRecord r;
        std::memcpy(r.bytes.data(), bytes, PresetRecord::Size);
        const int c = m_.currentPreset;
        if (ValidatePreset(r)) {
            ui_.Warning(QStringLiteral("Preset is invalid - set to default!"));
            // Names the default after the slot it lands in: c = 102 gives "PRESET B", c = 1 gives
            // display 50 and "PRESET 51", and a c of 0 or none gives "PRESET 1".
            if (c > 99)
                r.setName(std::string("PRESET ") + char('A' + (c - 100) / 2));
            else if (c >= 1)
                r.setName("PRESET " + std::to_string(RecordToDisplay(c) + 1));
            else
                r.setName("PRESET 1");
        }
        // With no current preset the record goes to record 0, and currentPreset stays -1.
        m_.presets[c >= 0 ? c : 0] = r;
        markStored(PresetCoverage::OnePreset, c >= 0 ? c : 0, true);
        break;
    }
    case PresetFileKind::AllPresets: {
        AreaHeader header;
        std::memcpy(header.bytes.data(), bytes, AreaHeader::Size);
        if (header.magic() != AreaHeader::Magic) {
            ui_.Error(kInvalidFile);
            return finish(false);
        }
        std::array<uint8_t, InternalAreaBytes> area{};
        std::memcpy(area.data(), bytes + AreaHeader::Size, InternalAreaBytes);
        // All 12800 bytes after the header are handed to TakeOverIncomingArea with the file
        // message set.
        fileFindings_ = TakeOverIncomingArea(header, area, FileAreaMessages, m_, ui_, nameEveryInvalidPreset);
        markStored(PresetCoverage::Internal, -1, true);
        break;
    }
    }
    ui_.ShowPresetList();
    // The list is redrawn for every kind, but the chain is shown and the preset activated only
    // when one is current.
    if (m_.currentPreset >= 0) {
        ui_.ShowModuleChain();
        ops_.ActivatePreset();
    }
    return finish(true);
}

} // namespace qor
