/*
 * Encodes and decodes the fixed 128-byte preset layout: a rank byte, a 19-byte name, a 14-slot
 * module chain with a terminator, an input word, 20 module words, and a CRC with its complement at
 * the end. The accessors read and write the bytes in place through little-endian helpers.
 * ResetPreset builds the default record. ValidatePreset checks records from the unit, the card or
 * files and resets them to that default when a rule fails.
 */
#include "presets/PresetRecord.h"

#include "presets/Crc16.h"
#include "presets/LittleEndian.h"

#include <algorithm>

namespace qor {

std::string PresetRecord::name() const
{
    const auto* p = bytes.data() + NameOffset;
    // Uses nameLength, so at most 19 bytes are taken even when there is no terminator.
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(nameLength()));
}

void PresetRecord::setName(const std::string& text)
{
    auto* p = bytes.data() + NameOffset;
    std::fill(p, p + NameBytes, 0);
    // Copies 18 characters at most, so the last name byte keeps the zero from the fill.
    const std::size_t n = std::min<std::size_t>(text.size(), MaxNameLength);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), p);
}

int PresetRecord::nameLength() const
{
    const auto* p = bytes.data() + NameOffset;
    // Gives 19 when no zero byte appears in the name field, which ValidatePreset treats as too
    // long.
    return static_cast<int>(std::find(p, p + NameBytes, 0) - p);
}

uint32_t PresetRecord::inputWord() const { return le::get32(bytes.data() + InputWordOffset); }
void PresetRecord::setInputWord(uint32_t w) { le::put32(bytes.data() + InputWordOffset, w); }
uint32_t PresetRecord::moduleWord(int i) const { return le::get32(bytes.data() + ModuleWordOffset + 4 * i); }
void PresetRecord::setModuleWord(int i, uint32_t w) { le::put32(bytes.data() + ModuleWordOffset + 4 * i, w); }
void PresetRecord::setWord(int index, uint32_t w)
{
    // Index 20 is the input word, which is what moduleWordIndex returns for ModInput; any other
    // index is written as a module word without a range check.
    if (index == InputWordIndex)
        setInputWord(w);
    else
        setModuleWord(index, w);
}
uint16_t PresetRecord::crc() const { return le::get16(bytes.data() + CrcOffset); }
uint16_t PresetRecord::crcInverse() const { return le::get16(bytes.data() + CrcInverseOffset); }
// 0x7C = 124 bytes, everything before the CRC fields.
uint16_t PresetRecord::computeCrc() const { return Crc16(bytes.data(), CrcOffset, 0xFFFF); }

void PresetRecord::updateCrc()
{
    const uint16_t c = computeCrc();
    le::put16(bytes.data() + CrcOffset, c);
    // Writes the complement beside the CRC; ValidatePreset tests the CRC only when both fields are
    // nonzero.
    le::put16(bytes.data() + CrcInverseOffset, static_cast<uint16_t>(~c));
}

int moduleWordIndex(uint8_t id)
{
    // Chain ids not listed here, such as 0 and 1, give -1.
    switch (id) {
    case ModExpander: return 6;
    case ModCompressor: return 7;
    case ModSub: return 0;
    case ModPhase: return 9;
    case ModAgc: return 5;
    case ModDeesser: return 8;
    case ModDelay: return 10;
    case ModReverb: return 11;
    case ModInput: return 20;
    case ModEq1: return 1;
    case ModEq2: return 2;
    case ModEq3: return 3;
    case ModEq4: return 4;
    case ModLimiter: return 19;
    default: return -1;
    }
}

void ResetPreset(PresetRecord& r)
{
    r.bytes.fill(0);
    r.setName("default");
    // The first 13 entries sum to 104, the total ValidatePreset requires, and slot 13 holds the
    // limiter.
    static constexpr uint8_t chain[PresetRecord::ChainSlots] = {10, 4, 5, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9, 15};
    for (int j = 0; j < PresetRecord::ChainSlots; ++j) r.setChain(j, chain[j]);
    r.setModuleWord(0, 0x00000032);
    for (int i = 1; i <= 4; ++i) r.setModuleWord(i, 0x014003E8);
    r.setModuleWord(5, 0x050600D8);
    r.setModuleWord(6, 0x0000F600);
    r.setModuleWord(7, 0x00000A00);
    r.setModuleWord(8, 0x00320A00);
    r.setModuleWord(11, 0x0A000064);
    // Both CRC fields stay zero, so ValidatePreset skips the checksum test for a reset record.
    r.setModuleWord(19, 0x00000600);
}

int ValidatePreset(PresetRecord& r)
{
    auto invalid = [&r] {
        ResetPreset(r);
        return 1;
    };
    // The CRC is tested only when both fields are nonzero, so a record with zeroed CRC fields
    // passes this step.
    if (r.crc() != 0 && r.crcInverse() != 0 && r.computeCrc() != r.crc())
        return invalid();
    // A name without a terminator in its 19 bytes is too long: the record cannot be
    // shown or sent safely, so the caller must learn of it and rename it.
    if (r.nameLength() > PresetRecord::MaxNameLength)
        return invalid();
    // The chain must start with the input module, and the byte after slot 13 must be zero.
    if (r.chain(0) != ModInput || r.terminator() != 0)
        return invalid();
    // An empty last slot is filled with the limiter and the same limiter word ResetPreset uses,
    // and the record is then accepted with that change.
    if (r.chain(13) == 0) {
        r.setChain(13, ModLimiter);
        r.setModuleWord(19, 0x00000600);
    }
    // The limiter slot must name a module after the patch, or activation sends garbage.
    if (r.chain(13) < 1 || r.chain(13) > 15)
        return invalid();
    // Slot 0 is already known to be 10; with each of slots 1..12 in 1..15, the total must reach
    // 104, as the default chain does.
    int sum = r.chain(0);
    for (int j = 1; j <= 12; ++j) {
        if (r.chain(j) < 1 || r.chain(j) > 15)
            return invalid();
        sum += r.chain(j);
    }
    if (sum != 104)
        return invalid();
    // The top bit set in the input word or in any module word makes the record invalid.
    if (r.inputWord() & 0x80000000u)
        return invalid();
    for (int i = 0; i < PresetRecord::ModuleWords; ++i)
        if (r.moduleWord(i) & 0x80000000u)
            return invalid();
    return 0;
}

} // namespace qor
