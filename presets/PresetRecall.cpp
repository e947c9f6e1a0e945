/*
 * Reads a single preset straight from the unit or its card over the link and plays it, and
 * converts preset numbers between the text users give and display indices. readUnitPreset checks
 * the card slot for card presets, reads the area header, then the record in 16-byte pieces, and
 * validates it. recallFromUnit puts that record into the image as the current preset and activates
 * it through UnitOperations. Every failure becomes a one-line text, and a lost link is reported
 * ahead of a refusal or silence.
 */
#include "presets/PresetRecall.h"

#include "link/Comm.h"
#include "link/Commands.h"
#include "link/ReadSixteen.h"
#include "link/LinkLost.h"
#include "presets/UnitOperations.h"

#include <algorithm>
#include <cstring>

namespace qor {

std::optional<int> parsePresetNumber(const QString& word)
{
    const QString w = word.trimmed();
    // A single letter A..C in either case maps to 100..102 before the digit test is reached.
    if (w.size() == 1) {
        const QChar c = w.at(0).toUpper();
        if (c >= QLatin1Char('A') && c <= QLatin1Char('C'))
            return InternalPresets + (c.unicode() - 'A');
    }
    // Digits only: no sign, no spaces inside, no leading zeros run-away ("0012" is 12).
    if (w.isEmpty() || w.size() > 3 || !std::all_of(w.begin(), w.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    const int n = w.toInt();
    if (n < 1 || n > InternalPresets)
        return std::nullopt;
    return n - 1;
}

QString presetNumberText(int displayIndex)
{
    // Example: 101 gives "B" and 11 gives "12".
    if (displayIndex >= InternalPresets)
        return QString(QChar('A' + (displayIndex - InternalPresets)));
    return QString::number(displayIndex + 1);
}

QString presetNowPlaying(int displayIndex, const PresetRecord& record)
{
    return presetNumberText(displayIndex) + QLatin1Char(' ') + QString::fromLatin1(record.name().c_str());
}

namespace {

QString readFailure(TComm& comm, const QString& what)
{
    // A lost link is checked first and its report taken, so the caller gets the link-lost text
    // rather than a refusal or timeout message.
    if (comm.lost()) {
        comm.takeLossReport();
        return linkLostText();
    }
    if (comm.State == TComm::Refused)
        return QStringLiteral("the unit refused to read %1").arg(what);
    return QStringLiteral("the unit did not answer reading %1").arg(what);
}

} // namespace

QString noCardText(int displayIndex)
{
    return QStringLiteral("no smart card in the unit: preset %1 is on the card").arg(presetNumberText(displayIndex));
}

QString cardRecallRefusal(LinkGate& gate, int displayIndex)
{
    if (displayIndex < InternalPresets)
        return {};
    TComm& comm = gate.comm();
    SendUntil(gate, Cmd::single(Cmd::CardPresent), Cmd::CardPresentTries, TComm::Answered);
    // The answer must be exactly one byte, and a zero there means the slot is empty.
    if (comm.State != TComm::Answered || comm.EmpfAnz != 1)
        return readFailure(comm, QStringLiteral("the card slot"));
    if (comm.rxBuffer()[0] == 0)
        return noCardText(displayIndex);
    return {};
}

bool readUnitPreset(LinkGate& gate, int displayIndex, PresetRecord& out, QString* error, PresetReadFailure* why)
{
    TComm& comm = gate.comm();
    const QString name = QStringLiteral("preset %1").arg(presetNumberText(displayIndex));
    // Starts as Line so every early return leaves why filled; only a full success sets None.
    if (why) *why = PresetReadFailure::Line;
    auto fail = [&](const QString& text, PresetReadFailure kind = PresetReadFailure::Line) {
        if (error) *error = text;
        if (why) *why = kind;
        return false;
    };
    if (displayIndex < 0 || displayIndex >= InternalPresets + 3)
        return fail(QStringLiteral("no such preset"));
    const int record = DisplayToRecord(displayIndex);
    const bool card = record >= CardFirstRecord;
    auto read = [&](uint32_t address, uint8_t* into) {
        const QByteArray ask = card ? Cmd::smartCardRead(static_cast<uint16_t>(address)) : Cmd::memRead(address);
        return readSixteen(gate, ask, card ? Cmd::SmartCardReadTries : Cmd::MemReadTries, into);
    };

    if (card) {
        // The failure kind is recovered by comparing the returned text with noCardText, since
        // cardRecallRefusal returns only a string.
        if (const QString refusal = cardRecallRefusal(gate, displayIndex); !refusal.isEmpty())
            return fail(refusal, refusal == noCardText(displayIndex) ? PresetReadFailure::NoCard : PresetReadFailure::Line);
    }
    // The header first, as a load reads it: an area without one holds no presets.
    AreaHeader header;
    if (!read(card ? Cmd::CardHeaderAddress : Cmd::PresetAreaHeaderAddress, header.bytes.data()))
        return fail(readFailure(comm, card ? QStringLiteral("the card header") : QStringLiteral("the preset area header")));
    if (header.magic() != AreaHeader::Magic)
        return fail(card ? QStringLiteral("the smart card holds no presets (Invalid smartcard data.)")
                         : QStringLiteral("the unit's preset area holds no presets (Invalid Preset Data.)"),
                    PresetReadFailure::Empty);

    // Example: preset B is display 101 and record 102, so it starts 2 × 128 = 256 bytes into the
    // card presets; preset 51 is record 1, 128 bytes into the internal records.
    const uint32_t base = card ? Cmd::CardPresetsAddress + static_cast<uint32_t>(record - CardFirstRecord) * PresetRecord::Size
                               : Cmd::PresetRecordsAddress + static_cast<uint32_t>(record) * PresetRecord::Size;
    PresetRecord r;
    // Eight 16-byte reads fill the 128 bytes; any failed piece abandons the record and leaves out
    // untouched.
    for (int done = 0; done < PresetRecord::Size; done += 16) {
        if (!read(base + static_cast<uint32_t>(done), r.bytes.data() + done))
            return fail(readFailure(comm, name));
    }
    // The blank checks come before ValidatePreset, which would reset such a record and report it
    // as damaged rather than empty.
    const bool blank = std::all_of(r.bytes.begin(), r.bytes.end(), [](uint8_t b) { return b == 0xFF; })
        || std::all_of(r.bytes.begin(), r.bytes.end(), [](uint8_t b) { return b == 0x00; });
    if (blank)
        return fail(QStringLiteral("%1 is empty on the unit").arg(name), PresetReadFailure::Empty);
    // ValidatePreset may patch r by filling an empty last chain slot, so out receives the patched
    // record.
    if (ValidatePreset(r) != 0)
        return fail(QStringLiteral("%1 on the unit is damaged (wrong checksum or invalid data)").arg(name),
                    PresetReadFailure::Damaged);
    if (why) *why = PresetReadFailure::None;
    out = r;
    return true;
}

RecallOutcome recallFromUnit(UnitOperations& ops, int displayIndex)
{
    PresetRecord r;
    QString error;
    // Only the error text is asked for, not the failure kind.
    if (!readUnitPreset(ops.gate(), displayIndex, r, &error))
        return {false, error + QStringLiteral("; nothing sent")};
    PresetMemory& m = ops.memory();
    const int record = DisplayToRecord(displayIndex);
    // The record goes into the image and becomes current before activation, and it stays there
    // even when activation then fails.
    m.presets[record] = r;
    m.currentPreset = record;
    TComm& comm = ops.comm();
    // Refusals count as well, so an activation that returned 0 but had frames refused is still a
    // failure.
    if (ops.ActivatePreset() != 0 || ops.activationRefusals() > 0) {
        if (comm.lost()) {
            comm.takeLossReport();
            return {false, linkLostText()};
        }
        if (ops.activationRefusals() > 0)
            return {false, QStringLiteral("the unit refused %1 of the preset's frames; preset %2 may not be playing")
                               .arg(ops.activationRefusals())
                               .arg(presetNumberText(displayIndex))};
        return {false, QStringLiteral("the unit stopped answering during the activation; preset %1 may not be playing")
                           .arg(presetNumberText(displayIndex))};
    }
    return {true, presetNowPlaying(displayIndex, r)};
}

} // namespace qor
