// Which preset the unit plays. An activation sends a preset's chain, not its number,
// so the unit looks for the chain among its stored presets: the one whose frames match
// the activation's exactly becomes the active preset, the internal presets (1 to 100)
// before the card's (A to C). When several match (a unit from the factory holds 100
// alike), the record read on its own right before the activation wins, as
// `qorctl recall` reads the preset it plays; otherwise the first. An activation of
// no stored preset (an edited one) leaves the active preset as it was.
#include "sim/Unit.h"

#include "sim/Simulator.h"
#include "sim/Wire.h"

namespace qorsim {

namespace {

constexpr int CardSlotSize = 256;  // a card slot holds its record in the first half
constexpr int CardPresets = 3;
constexpr int CardFirstRecord = 100;

constexpr uint8_t ModuleCode = 0x73;
constexpr uint8_t PlaceKind = 0x01;
constexpr uint8_t ParamKind = 0x02;
constexpr uint8_t InputSetCode = 0x50;
constexpr uint32_t Block3Header = 0x80000000u + (3u << 18);  // block 3, slot 0
constexpr uint32_t FixedPlacement = 0xA0000100;
constexpr uint32_t OpeningWord = 0x40000004;  // the first frame of every activation
constexpr uint32_t ClosingWord = 0x00000004;  // the first closing frame of units before 2.10

uint32_t le32(const QByteArray& r, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(r.at(at + i));
    return v;
}

void putBe32(QByteArray& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char(v >> shift));
}

QByteArray place(uint32_t block, uint32_t slot)
{
    QByteArray f;
    f.append(char(ModuleCode)).append(char(PlaceKind));
    putBe32(f, 0x90000000u + (block << 18) + (slot << 8));
    return f;
}

QByteArray param(uint32_t block, uint32_t slot, uint32_t word)
{
    QByteArray f;
    f.append(char(ModuleCode)).append(char(ParamKind));
    putBe32(f, 0x80000000u + (block << 18) + (slot << 8));
    putBe32(f, word);
    return f;
}

bool isModuleFrame(const QByteArray& p)
{
    return uint8_t(p.at(0)) == ModuleCode &&
           ((p.size() == 6 && uint8_t(p.at(1)) == PlaceKind) || (p.size() == 10 && uint8_t(p.at(1)) == ParamKind));
}

bool isBlock3(const QByteArray& p, uint32_t word)
{
    return p.size() == 10 && uint8_t(p.at(1)) == ParamKind && be32(p, 2) == Block3Header && be32(p, 6) == word;
}

// The frames of the activation's fixed part, the same for every preset.
bool isFixedFrame(const QByteArray& p)
{
    return (p.size() == 10 && uint8_t(p.at(1)) == ParamKind && be32(p, 2) == Block3Header) ||
           (p.size() == 6 && be32(p, 2) == FixedPlacement);
}

// Display index (0-99 the numbers 1-100, 100-102 the letters A-C) to record index.
int recordOf(int displayIndex)
{
    if (displayIndex >= InternalPresets)
        return CardFirstRecord + 2 * (displayIndex - InternalPresets);
    return displayIndex < 50 ? 2 * displayIndex : 2 * (displayIndex - 50) + 1;
}

QString presetText(int displayIndex)
{
    if (displayIndex >= InternalPresets)
        return QStringLiteral("card preset %1").arg(QChar('A' + displayIndex - InternalPresets));
    return QStringLiteral("preset %1").arg(displayIndex + 1);
}

}  // namespace

// The chain part of the activation of a stored record, as the programs send it.
std::vector<QByteArray> Unit::chainFrames(int record) const
{
    const QByteArray r = record >= CardFirstRecord
                             ? cardMemory(CardAreaAddress + uint32_t((record - CardFirstRecord) / 2 * CardSlotSize),
                                          RecordSize)
                             : unitMemory(PresetRecordsAddress + uint32_t(record * RecordSize), RecordSize);
    std::vector<QByteArray> out;
    for (uint32_t j = 0; j < 14; ++j) {
        const int id = uint8_t(r.at(0x14 + int(j)));
        const auto word = [&](int offset) { return le32(r, offset); };
        const auto placed = [&](uint32_t block, int offset) {
            out.push_back(place(block, j));
            out.push_back(param(block, j, word(offset)));
        };
        switch (id) {
        case 2: placed(26, 0x44); break;
        case 3: placed(26, 0x48); break;
        case 4: placed(31, 0x2C); break;
        case 5: placed(30, 0x50); break;
        case 6: placed(28, 0x40); break;
        case 7: placed(27, 0x4C); break;
        case 8: out.push_back(param(32, 14, word(0x54))); break;
        case 9: out.push_back(param(29, 15, word(0x58))); break;
        case 10: {
            QByteArray f(1, char(InputSetCode));
            putBe32(f, word(0x28));
            out.push_back(f);
            break;
        }
        case 11: case 12: case 13: case 14: placed(25, 0x30 + 4 * (id - 11)); break;
        case 15: out.push_back(param(20, 16, word(0x78))); break;
        default: break;
        }
    }
    return out;
}

void Unit::noteRecordRead(int record)
{
    if (readRecord_ < 0 && !readSeveral_)
        readRecord_ = record;
    else if (readRecord_ != record)
        readSeveral_ = true;
}

void Unit::watchActivation(const QByteArray& p, QString* note)
{
    if (!followActivations)
        return;
    const uint8_t code = uint8_t(p.at(0));
    if (isModuleFrame(p) && isBlock3(p, OpeningWord)) {
        hintRecord_ = readSeveral_ ? -1 : readRecord_;
        readRecord_ = -1;
        readSeveral_ = false;
        activating_ = true;
        activation_.clear();
        return;
    }
    if (activating_) {
        if ((code == 0x51 && p.size() == 1) || (isModuleFrame(p) && isBlock3(p, ClosingWord))) {
            const QString what = takeActivation();
            if (note)
                *note = what;
        } else if (isModuleFrame(p) || (code == InputSetCode && p.size() == 5)) {
            if (!isFixedFrame(p))
                activation_.push_back(p);
        }
        return;  // the keep-alive and the version query inside an activation are part of it
    }
    // Between activations: remember the record read on its own.
    if (code == 0xB6 && p.size() == 1)
        return;  // CardPresent, asked before a card preset is read
    if (code == 0xB0 && p.size() == 5) {
        const uint32_t addr = be32(p, 1);
        const uint32_t end = PresetRecordsAddress + uint32_t(InternalPresets * RecordSize);
        if (addr >= PresetRecordsAddress && addr < end) {
            noteRecordRead(int((addr - PresetRecordsAddress) / RecordSize));
            return;
        }
    } else if (code == 0xB7 && p.size() == 3) {
        const uint32_t addr = (uint32_t(uint8_t(p.at(1))) << 8) | uint8_t(p.at(2));
        if (addr >= CardAreaAddress && addr < CardAreaAddress + uint32_t(CardAreaSize)) {
            const uint32_t off = addr - CardAreaAddress;
            if (off % CardSlotSize < RecordSize)
                noteRecordRead(CardFirstRecord + 2 * int(off / CardSlotSize));
            return;
        }
    }
    readRecord_ = -1;  // any other command (a header read among them) starts afresh
    readSeveral_ = false;
}

QString Unit::takeActivation()
{
    activating_ = false;
    const std::vector<QByteArray> sent = std::move(activation_);
    activation_.clear();
    int found = -1;
    const int candidates = InternalPresets + (cardPresent ? CardPresets : 0);
    for (int n = 0; n < candidates; ++n) {
        const std::vector<QByteArray> frames = chainFrames(recordOf(n));
        if (frames.empty() || frames != sent)
            continue;
        if (found < 0)
            found = n;
        if (recordOf(n) == hintRecord_) {
            found = n;
            break;
        }
    }
    const int stays = activeArea == 1 ? InternalPresets + activeNumber - 1 : activeNumber - 1;
    if (found < 0)
        return QStringLiteral("plays no stored preset; %1 stays active").arg(presetText(stays));
    activeArea = found >= InternalPresets ? 1 : 0;
    activeNumber = uint8_t(found >= InternalPresets ? found - InternalPresets + 1 : found + 1);
    return QStringLiteral("plays %1").arg(presetText(found));
}

}  // namespace qorsim
