/*
 * Tracks which records of the preset image differ from a kept copy taken at the last load or save
 * that covered them. The constructor copies every record and the holder name, and markStored and
 * markHolderStored refresh parts of that copy from the live PresetMemory. That PresetMemory is
 * held by reference and must outlive the object. The queries compare live records with kept ones
 * through SameContent and walk presets in list order.
 */
#include "presets/PresetMarks.h"

#include <cstring>

namespace qor {

namespace {

// The first byte is the rank among the names and the last four the checksum: both are
// worked out by the saves, not edited.
constexpr int ContentFirst = 1;
constexpr int ContentEnd = PresetRecord::CrcOffset;

} // namespace

bool SameContent(const PresetRecord& a, const PresetRecord& b)
{
    // Compares bytes 1 to 0x7B, that is 0x7C minus 1 = 123 bytes, so a save that only re-ranks
    // names or recomputes CRCs leaves nothing changed.
    return std::memcmp(a.bytes.data() + ContentFirst, b.bytes.data() + ContentFirst, ContentEnd - ContentFirst) == 0;
}

PresetMarks::PresetMarks(const PresetMemory& memory) : memory_(memory), stored_(memory.presets),
    storedHolder_(memory.holderName)
{
}

void PresetMarks::markPlaceholders()
{
    markStored(PresetCoverage::Internal);
    markStored(PresetCoverage::Card);
    // Must follow the two markStored calls, because the Internal case sets internalKnown_ to true.
    internalKnown_ = false;
}

void PresetMarks::markStored(PresetCoverage coverage, int record, bool loaded)
{
    switch (coverage) {
    case PresetCoverage::Internal:
        std::copy(memory_.presets.begin(), memory_.presets.begin() + InternalPresets, stored_.begin());
        internalKnown_ = true;
        break;
    case PresetCoverage::Card:
        std::copy(memory_.presets.begin() + CardFirstRecord, memory_.presets.end(), stored_.begin() + CardFirstRecord);
        storedHolder_ = memory_.holderName;
        break;
    case PresetCoverage::OnePreset:
        // An out-of-range record is ignored entirely, so such a call is not counted as a load
        // either.
        if (record < 0 || record >= ImageRecords)
            return;
        stored_[record] = memory_.presets[record];
        break;
    }
    if (loaded)
        ++loads_;
}

void PresetMarks::markHolderStored()
{
    storedHolder_ = memory_.holderName;
}

bool PresetMarks::changed(int record) const
{
    if (record < 0 || record >= ImageRecords)
        return false;
    return !SameContent(memory_.presets[record], stored_[record]);
}

bool PresetMarks::holderChanged() const
{
    return memory_.holderName != storedHolder_;
}

std::vector<int> PresetMarks::changedPresets() const
{
    std::vector<int> out;
    // Display indices 0..102 go through DisplayToRecord: 50 becomes record 1 and 101 becomes
    // record 102, so records 101, 103 and 105 are never checked.
    for (int shown = 0; shown < InternalPresets + 3; ++shown) {
        const int r = DisplayToRecord(shown);
        if (changed(r))
            out.push_back(r);
    }
    return out;
}

int PresetMarks::changedIn(PresetCoverage coverage, int record) const
{
    int n = 0;
    for (int r : changedPresets()) {
        // Filters the list from changedPresets, so a OnePreset record outside that list counts
        // zero.
        const bool covered = coverage == PresetCoverage::Internal ? r < CardFirstRecord
            : coverage == PresetCoverage::Card                    ? r >= CardFirstRecord
                                                                  : r == record;
        n += covered;
    }
    return n;
}

} // namespace qor
