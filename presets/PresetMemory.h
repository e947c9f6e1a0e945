#pragma once
#include "presets/AreaHeader.h"
#include "presets/PresetRecord.h"

#include <array>
#include <cstdint>
#include <string>

namespace qor {

constexpr int InternalPresets = 100;          // records 0..99, the unit's preset area
constexpr int CardFirstRecord = 100;          // records 100..105, the smart-card area
constexpr int ImageRecords = 106;
constexpr int InternalAreaBytes = InternalPresets * PresetRecord::Size;                // 12800
constexpr int CardAreaBytes = (ImageRecords - CardFirstRecord) * PresetRecord::Size;  // 768
constexpr int HolderNameBytes = 32;

// Display index (0..99 = presets 1..100, 100..102 = card presets A..C) to record index:
// presets 1..50 live in the even records, 51..100 in the odd ones, A..C in 100, 102, 104.
int DisplayToRecord(int displayIndex);
// Record index back to display index; -1 for none.
int RecordToDisplay(int recordIndex);

// The program's image of the unit's preset memory and what goes with it.
struct PresetMemory {
    std::array<PresetRecord, ImageRecords> presets{};
    AreaHeader internalHeader;
    AreaHeader cardHeader;
    // Raw card holder name: text, NUL-terminated when shorter than 32 bytes. Kept as bytes
    // so a card copied through a file comes back identical.
    std::array<uint8_t, HolderNameBytes> holderName{};
    int currentPreset = -1;                     // record index of the selected preset, -1 = none
    std::array<uint8_t, 2> unitActivePreset{};  // area (0 internal, 1 card), number from 1
    int listOffset = 0;                         // preset list scroll offset (first internal row shown)

    // Start-up state: every record the default, both headers stamped with today's date.
    PresetMemory();

    std::string holderText() const;
    void setHolderText(const std::string& text);
    void clearHolderName() { holderName.fill(0); }

    // Copies of a whole area as stored (records in memory order).
    std::array<uint8_t, InternalAreaBytes> internalArea() const;
    std::array<uint8_t, CardAreaBytes> cardArea() const;
    void setInternalArea(const uint8_t* bytes);  // 12800 bytes
    void setCardArea(const uint8_t* bytes);      // 768 bytes

    // Scrolls the list so internal preset k (from 1) is among the 17 rows shown.
    void scrollToPreset(int k);
};

// Record CRCs of all 106 records, then both area CRCs.
void UpdateChecksums(PresetMemory& memory);

// Area CRCs of the image as stored.
uint16_t InternalAreaCrc(const PresetMemory& memory);
uint16_t CardAreaCrc(const PresetMemory& memory);

} // namespace qor
