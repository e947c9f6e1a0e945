// The unit's 56-byte configuration record. The same bytes are what a .tlq file
// holds and what goes to the unit or the chip card, so every field is coded
// explicitly by offset: no struct layout is relied on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::config {

class ConfigRecord {
public:
    static constexpr int Size = 56;

    // Byte offsets of the fields.
    enum Offset : int {
        MagicOffset = 0,            // 2 bytes "br"
        VersionMajorOffset = 2,
        VersionMinorOffset = 3,
        SyncFlagsOffset = 4,        // bit 0 sample rate, bit 1 sync source
        InternalPresetAccessOffset = 5,  // 0 enabled, 2 disabled
        PresetOrderOffset = 6,
        ReplaceInternalPresetOffset = 7,
        SmartCardReadOffset = 8,
        SmartCardWriteOffset = 9,
        MeterDefaultOffset = 10,
        EnterButtonLockedOffset = 11,
        OutputTriggerOffset = 12,   // 4 bytes: bits 0-5 source, bits 6-7 action
        InputActionOffset = 16,     // 4 bytes: bits 0-5 action; byte 16 bits 6-7 pulse width
        LevelRefOffset = 20,        // 5 signed bytes
        ReservedOffset = 25,        // 31 bytes
    };

    static constexpr uint8_t Magic0 = 0x62;  // 'b'
    static constexpr uint8_t Magic1 = 0x72;  // 'r'
    static constexpr int OutputCount = 4;
    static constexpr int InputCount = 4;
    static constexpr int LevelCount = 5;

    ConfigRecord() { bytes_.fill(0); }

    // The record of File > New before "tlq.cfg" is applied.
    static ConfigRecord defaults();

    std::array<uint8_t, Size>& bytes() { return bytes_; }
    const std::array<uint8_t, Size>& bytes() const { return bytes_; }
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t at(int offset) const { return bytes_[static_cast<size_t>(offset)]; }
    void set(int offset, uint8_t v) { bytes_[static_cast<size_t>(offset)] = v; }

    void clear() { bytes_.fill(0); }
    bool hasMagic() const { return at(0) == Magic0 && at(1) == Magic1; }
    void setMagic() { set(0, Magic0); set(1, Magic1); }

    uint8_t versionMajor() const { return at(VersionMajorOffset); }
    uint8_t versionMinor() const { return at(VersionMinorOffset); }
    void setVersion(uint8_t major, uint8_t minor) { set(VersionMajorOffset, major); set(VersionMinorOffset, minor); }

    uint8_t syncFlags() const { return at(SyncFlagsOffset); }
    uint8_t internalPresetAccess() const { return at(InternalPresetAccessOffset); }
    uint8_t presetOrder() const { return at(PresetOrderOffset); }
    uint8_t replaceInternalPreset() const { return at(ReplaceInternalPresetOffset); }
    uint8_t smartCardRead() const { return at(SmartCardReadOffset); }
    uint8_t smartCardWrite() const { return at(SmartCardWriteOffset); }
    uint8_t meterDefault() const { return at(MeterDefaultOffset); }
    uint8_t enterButtonLocked() const { return at(EnterButtonLockedOffset); }
    uint8_t outputTrigger(int n) const { return at(OutputTriggerOffset + n); }
    uint8_t inputAction(int n) const { return at(InputActionOffset + n); }
    int8_t levelRef(int n) const { return static_cast<int8_t>(at(LevelRefOffset + n)); }
    void setLevelRef(int n, int v) { set(LevelRefOffset + n, static_cast<uint8_t>(v & 0xFF)); }

    // A 1.0 record predates the level references: its bytes 20..55 are
    // cleared before it is shown. Returns true when it applied.
    bool applyVersionRule();

    bool operator==(const ConfigRecord& o) const { return bytes_ == o.bytes_; }

private:
    std::array<uint8_t, Size> bytes_;
};

}  // namespace qor::config
