/*
 * Holds the program's copy of the unit's 106 preset records, both area headers and the card holder
 * name, and converts between list order and record order. Whole areas are copied out and in as
 * contiguous 128-byte records. UpdateChecksums refreshes every record CRC before computing the two
 * area CRCs over those same bytes.
 */
#include "presets/PresetMemory.h"

#include "presets/Crc16.h"

#include <algorithm>
#include <cstring>

namespace qor {

int DisplayToRecord(int n)
{
    // Examples: display 0 gives record 0, 49 gives 98, 50 gives 1, 99 gives 99, 100 gives 100 and
    // 102 gives 104.
    if (n < 50) return 2 * n;
    if (n < 100) return 2 * n - 99;
    return 2 * n - 100;
}

int RecordToDisplay(int m)
{
    if (m < 0) return -1;
    // Card records map back in pairs through integer division: 102 and 103 both give display 101.
    if (m >= 100) return (m - 100) / 2 + 100;
    if (m % 2) return (m - 1) / 2 + 50;
    return m / 2;
}

PresetMemory::PresetMemory()
{
    for (auto& r : presets) ResetPreset(r);
    // The date is read once, so both headers get the same value.
    const uint32_t today = TodayAsHeaderDate();
    internalHeader.stamp(today);
    cardHeader.stamp(today);
}

std::string PresetMemory::holderText() const
{
    // Stops at the first zero byte, or takes all 32 bytes when there is none.
    const auto end = std::find(holderName.begin(), holderName.end(), 0);
    return std::string(holderName.begin(), end);
}

void PresetMemory::setHolderText(const std::string& text)
{
    // The zero fill comes first so a shorter text leaves the rest zero; a text of 32 bytes or more
    // fills the array with no terminator.
    holderName.fill(0);
    std::memcpy(holderName.data(), text.data(), std::min<std::size_t>(text.size(), HolderNameBytes));
}

std::array<uint8_t, InternalAreaBytes> PresetMemory::internalArea() const
{
    std::array<uint8_t, InternalAreaBytes> out;
    for (int i = 0; i < InternalPresets; ++i)
        std::copy(presets[i].bytes.begin(), presets[i].bytes.end(), out.begin() + i * PresetRecord::Size);
    return out;
}

std::array<uint8_t, CardAreaBytes> PresetMemory::cardArea() const
{
    std::array<uint8_t, CardAreaBytes> out;
    for (int i = CardFirstRecord; i < ImageRecords; ++i)
        std::copy(presets[i].bytes.begin(), presets[i].bytes.end(),
                  out.begin() + (i - CardFirstRecord) * PresetRecord::Size);
    return out;
}

void PresetMemory::setInternalArea(const uint8_t* bytes)
{
    for (int i = 0; i < InternalPresets; ++i)
        std::memcpy(presets[i].bytes.data(), bytes + i * PresetRecord::Size, PresetRecord::Size);
}

void PresetMemory::setCardArea(const uint8_t* bytes)
{
    for (int i = CardFirstRecord; i < ImageRecords; ++i)
        std::memcpy(presets[i].bytes.data(), bytes + (i - CardFirstRecord) * PresetRecord::Size, PresetRecord::Size);
}

void PresetMemory::scrollToPreset(int k)
{
    // Example: offset 0 and k = 30 give min(0, 29) = 0, then max(0, 13) = 13, so presets 14..30
    // are shown; k = 5 with offset 13 gives 4.
    listOffset = std::min(listOffset, k - 1);
    listOffset = std::max(listOffset, k - 17);
}

uint16_t InternalAreaCrc(const PresetMemory& m)
{
    uint16_t crc = 0xFFFF;
    // Each call continues from the previous result, so the CRC runs across the 100 records in
    // memory order, their own CRC fields included.
    for (int i = 0; i < InternalPresets; ++i) crc = Crc16(m.presets[i].bytes.data(), PresetRecord::Size, crc);
    return crc;
}

uint16_t CardAreaCrc(const PresetMemory& m)
{
    uint16_t crc = 0xFFFF;
    for (int i = CardFirstRecord; i < ImageRecords; ++i) crc = Crc16(m.presets[i].bytes.data(), PresetRecord::Size, crc);
    return crc;
}

void UpdateChecksums(PresetMemory& m)
{
    // Record CRCs come first because the area CRCs cover every record byte, the CRC fields too,
    // and would otherwise be computed over stale values.
    for (auto& r : m.presets) r.updateCrc();
    m.internalHeader.setAreaCrc(InternalAreaCrc(m));
    m.cardHeader.setAreaCrc(CardAreaCrc(m));
}

} // namespace qor
