#pragma once
#include <array>
#include <cstdint>

namespace qor {

// The 16 bytes in front of a block of preset records (unit area, card area and files).
struct AreaHeader {
    static constexpr int Size = 16;
    static constexpr uint32_t Magic = 0x20010119;
    static constexpr uint32_t DefaultValue = 64;

    std::array<uint8_t, Size> bytes{};

    uint32_t magic() const;
    void setMagic(uint32_t v);
    uint32_t headerValue() const;
    void setHeaderValue(uint32_t v);
    uint32_t date() const;
    void setDate(uint32_t v);
    uint16_t areaCrc() const;
    uint16_t areaCrcInverse() const;
    // Stores the CRC and its complement.
    void setAreaCrc(uint16_t crc);
    // Both CRC fields 0: an area from before error detection.
    bool hasNoErrorDetection() const { return areaCrc() == 0 && areaCrcInverse() == 0; }

    // Magic, value 64 and the given date; CRC fields untouched.
    void stamp(uint32_t date);

    bool operator==(const AreaHeader&) const = default;
};
static_assert(sizeof(AreaHeader) == AreaHeader::Size);

// Local calendar date as year * 65536 + month * 256 + day.
uint32_t TodayAsHeaderDate();

} // namespace qor
