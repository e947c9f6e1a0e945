/*
 * Holds what the status command reports about a unit, reads it over an open link, and formats it.
 * readUnitStatus fills a UnitStatus through three short exchanges (firmware, active preset, card
 * slot), then reads one preset record for the name. lines() and oneLine() render the result, and
 * linesOf() and parse() take a oneLine() string apart again. The one-line form is five fields
 * joined by " | ", each field but the first with a fixed prefix, and both readers depend on that
 * order.
 */
#include "presets/UnitStatus.h"

#include "link/Comm.h"
#include "link/Commands.h"
#include "link/FirmwareVersionQuery.h"
#include "presets/PresetRecall.h"
#include "link/LinkGate.h"

#include <cstring>

namespace qor {

namespace {

// Gives the preset number text, followed by the name when there is one, and "unknown" for any
// negative index.
QString activeText(const UnitStatus& s)
{
    if (s.activePreset < 0)
        return QStringLiteral("unknown");
    const QString number = presetNumberText(s.activePreset);
    return s.activeName.isEmpty() ? number : number + QLatin1Char(' ') + s.activeName;
}

// Negative is "unknown", zero is "none", and any other value is "present".
QString cardText(int card)
{
    return card < 0 ? QStringLiteral("unknown") : card ? QStringLiteral("present") : QStringLiteral("none");
}

} // namespace

// Gives five lines in the same order as the fields of oneLine(); an empty firmware prints as
// "unknown".
QStringList UnitStatus::lines() const
{
    return {QStringLiteral("Unit: %1").arg(identity),
            QStringLiteral("Firmware: %1").arg(firmware.isEmpty() ? QStringLiteral("unknown") : firmware),
            QStringLiteral("Active preset: %1").arg(activeText(*this)),
            QStringLiteral("Card: %1").arg(cardText(card)),
            QStringLiteral("Answered by: %1").arg(source)};
}

QString UnitStatus::oneLine() const
{
    // Names the unit reports could hold the separator; they are shown as they are.
    return QStringLiteral("%1 | firmware %2 | preset %3 | card %4 | from %5")
        .arg(identity, firmware.isEmpty() ? QStringLiteral("unknown") : firmware, activeText(*this), cardText(card),
             source);
}

// Swaps each field's short prefix for its long label. The first prefix is empty, so the identity
// is taken whole. Any other field count, or a field missing its prefix, returns the input
// unchanged as a single line.
QStringList UnitStatus::linesOf(const QString& line)
{
    const QStringList f = line.split(QStringLiteral(" | "));
    static const char* const prefixes[] = {"", "firmware ", "preset ", "card ", "from "};
    static const char* const names[] = {"Unit: ", "Firmware: ", "Active preset: ", "Card: ", "Answered by: "};
    if (f.size() != 5)
        return {line};
    QStringList out;
    for (int i = 0; i < 5; ++i) {
        if (!f[i].startsWith(QLatin1String(prefixes[i])))
            return {line};
        // Skipping strlen(prefix) characters drops the prefix: "card none" minus 5 leaves "none".
        out << QLatin1String(names[i]) + f[i].mid(qsizetype(std::strlen(prefixes[i])));
    }
    return out;
}

std::optional<UnitStatus> UnitStatus::parse(const QString& line)
{
    QStringList f = line.split(QStringLiteral(" | "));
    // Fewer than five fields cannot be a status line. With more, the extra pieces are folded back
    // into the preset field. "U | firmware 2.16 | preset 3 A | B | card none | from x" splits into
    // six, and "B" is rejoined to give "preset 3 A | B".
    if (f.size() < 5)
        return std::nullopt;
    // A preset name that holds the separator: the fields around it are fixed.
    while (f.size() > 5)
        f[2] += QStringLiteral(" | ") + f.takeAt(3);
    if (!f[1].startsWith(QLatin1String("firmware ")) || !f[2].startsWith(QLatin1String("preset "))
        || !f[3].startsWith(QLatin1String("card ")) || !f[4].startsWith(QLatin1String("from ")))
        return std::nullopt;
    UnitStatus s;
    s.identity = f[0];
    // The offsets 9, 7, 5 and 5 are the lengths of "firmware ", "preset ", "card " and "from ".
    // "unknown" turns back into the empty firmware that oneLine() printed it from.
    s.firmware = f[1].mid(9);
    if (s.firmware == QLatin1String("unknown"))
        s.firmware.clear();
    const QString active = f[2].mid(7);
    // The number runs up to the first space and the rest is the name. With no space, left(-1)
    // takes the whole text and the name stays empty. When the number does not parse, activePreset
    // stays -1.
    const qsizetype space = active.indexOf(QLatin1Char(' '));
    if (const auto n = parsePresetNumber(active.left(space))) {
        s.activePreset = *n;
        s.activeName = space < 0 ? QString() : active.mid(space + 1);
    }
    const QString card = f[3].mid(5);
    // Reverses cardText: any text other than "present" or "none" reads as -1.
    s.card = card == QLatin1String("present") ? 1 : card == QLatin1String("none") ? 0 : -1;
    s.source = f[4].mid(5);
    return s;
}

int readActivePreset(LinkGate& gate)
{
    TComm& comm = gate.comm();
    SendUntil(gate, Cmd::single(Cmd::GetActivePreset), Cmd::GetActivePresetTries, TComm::Answered);
    // The answer must be exactly two bytes, an area and a 1-based number. Area 0 with 1..100 gives
    // number-1, so 1 gives 0 and 100 gives 99. Area 1 with 1..3 gives InternalPresets + number-1,
    // so number 2 gives InternalPresets + 1. Any other state, length or value yields -1.
    if (comm.State != TComm::Answered || comm.EmpfAnz != 2)
        return -1;
    const uint8_t area = comm.rxBuffer()[0], number = comm.rxBuffer()[1];
    if (area == 0 && number >= 1 && number <= 100)
        return number - 1;
    if (area == 1 && number >= 1 && number <= 3)
        return InternalPresets + number - 1;
    return -1;
}

QString readFirmware(LinkGate& gate)
{
    const auto v = QueryFirmwareVersion(gate.comm());
    // Both bytes print in hex, the second padded to two digits, so bytes 2 and 0x16 give "2.16".
    // No answer gives an empty string.
    return v ? QString::asprintf("%x.%02x", v->first, v->second) : QString();
}

int readCardPresent(LinkGate& gate)
{
    TComm& comm = gate.comm();
    SendUntil(gate, Cmd::single(Cmd::CardPresent), Cmd::CardPresentTries, TComm::Answered);
    // A single answer byte: nonzero gives 1 and zero gives 0. Any other outcome gives -1.
    if (comm.State == TComm::Answered && comm.EmpfAnz == 1)
        return comm.rxBuffer()[0] != 0;
    return -1;
}

// The card query runs before the name read because a card preset's name (index at or above
// InternalPresets) is read only when a card is reported present. An internal preset's name is read
// whenever its index is known. A failed read leaves the name empty.
UnitStatus readUnitStatus(LinkGate& gate, const QString& identity)
{
    TComm& comm = gate.comm();
    UnitStatus s;
    s.identity = identity;
    s.source = QStringLiteral("unit (%1)").arg(comm.portLabel());
    s.firmware = readFirmware(gate);
    s.activePreset = readActivePreset(gate);
    s.card = readCardPresent(gate);
    if (s.activePreset >= 0 && (s.activePreset < InternalPresets || s.card == 1)) {
        PresetRecord r;
        if (readUnitPreset(gate, s.activePreset, r, nullptr))
            s.activeName = QString::fromLatin1(r.name().c_str());
    }
    return s;
}

} // namespace qor
