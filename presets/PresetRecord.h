#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace qor {

// Module type ids as they appear in a record's chain.
enum ModuleId : uint8_t {
    ModExpander = 2, ModCompressor = 3, ModSub = 4, ModPhase = 5, ModAgc = 6, ModDeesser = 7, ModDelay = 8,
    ModReverb = 9, ModInput = 10, ModEq1 = 11, ModEq2 = 12, ModEq3 = 13, ModEq4 = 14, ModLimiter = 15
};

constexpr uint32_t ModuleOnBit = 0x10000000;

// One preset: 128 bytes, identical in the unit, on the card and in files.
// The bytes are the record; the accessors decode them little-endian.
struct PresetRecord {
    static constexpr int Size = 128;
    static constexpr int NameOffset = 0x01, NameBytes = 19, MaxNameLength = 18;
    static constexpr int ChainOffset = 0x14, ChainSlots = 14, TerminatorOffset = 0x22;
    static constexpr int InputWordOffset = 0x28, ModuleWordOffset = 0x2C, ModuleWords = 20;
    static constexpr int CrcOffset = 0x7C, CrcInverseOffset = 0x7E;

    std::array<uint8_t, Size> bytes{};

    uint8_t sortIndex() const { return bytes[0]; }
    void setSortIndex(uint8_t v) { bytes[0] = v; }

    // Name text up to its terminator, never beyond the 19 name bytes.
    std::string name() const;
    // Stores at most 18 characters and always terminates.
    void setName(const std::string& text);
    // Characters before the terminator; 19 when the name bytes hold no terminator.
    int nameLength() const;

    uint8_t chain(int slot) const { return bytes[ChainOffset + slot]; }
    void setChain(int slot, uint8_t id) { bytes[ChainOffset + slot] = id; }
    uint8_t terminator() const { return bytes[TerminatorOffset]; }

    uint32_t inputWord() const;
    void setInputWord(uint32_t w);
    uint32_t moduleWord(int i) const;
    void setModuleWord(int i, uint32_t w);
    // A word by the index moduleWordIndex() gives: a module word, or InputWordIndex.
    static constexpr int InputWordIndex = 20;
    uint32_t word(int index) const { return index == InputWordIndex ? inputWord() : moduleWord(index); }
    void setWord(int index, uint32_t w);

    uint16_t crc() const;
    uint16_t crcInverse() const;
    // CRC-16 of bytes 0x00..0x7B.
    uint16_t computeCrc() const;
    // Writes crc and its complement.
    void updateCrc();

    bool operator==(const PresetRecord&) const = default;
};
static_assert(sizeof(PresetRecord) == PresetRecord::Size);

// The parameter word a chain id refers to (input word for id 10); -1 for no module.
// Index 0..19 is moduleWord[i], 20 stands for inputWord.
int moduleWordIndex(uint8_t moduleId);

// Overwrites the record with the default preset: named "default", every module bypassed, CRC fields 0.
void ResetPreset(PresetRecord& record);

// Checks a record that came from outside. Returns 0 when valid (possibly patched with a
// default limiter), 1 when it was invalid and has been reset to the default.
int ValidatePreset(PresetRecord& record);

} // namespace qor
