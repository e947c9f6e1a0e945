#pragma once
// Which presets of the image differ from what was last loaded or saved. The image keeps a
// copy of every record (and of the card holder name) as it stood after the last load or
// save that covered it; a record is changed while its content differs from that copy.
// Ranks and checksums are worked out afresh by every save and so do not count.
#include "presets/PresetMemory.h"

#include <array>
#include <vector>

namespace qor {

// What one save or load covered.
enum class PresetCoverage {
    Internal,   // the 100 internal presets: the unit, a .qor file
    Card,       // the three card presets and the holder name: the card, a .qsm file
    OnePreset,  // one record: a .qsp file
};

class PresetMarks {
public:
    // Everything in `memory` counts as stored as it is now.
    explicit PresetMarks(const PresetMemory& memory);

    // The records of `coverage` (for OnePreset: `record`) are now stored as they are.
    // `loaded` tells a load from a save; loads replace presets and are counted.
    void markStored(PresetCoverage coverage, int record = -1, bool loaded = false);

    // Everything counts as stored as it is now, but the internal presets as placeholders:
    // internalKnown() is false until they are loaded or saved.
    void markPlaceholders();

    // The holder name alone, for a load that empties it without reading a card.
    void markHolderStored();

    bool changed(int record) const;
    bool holderChanged() const;
    // Changed presets in list order (1..100, then A..C); spare card halves never count.
    std::vector<int> changedPresets() const;
    // Changed presets that `coverage` (for OnePreset: `record`) would replace.
    int changedIn(PresetCoverage coverage, int record = -1) const;
    bool anyChanged() const { return !changedPresets().empty() || holderChanged(); }

    // The record as last loaded or saved.
    const PresetRecord& stored(int record) const { return stored_[record]; }

    // Counts the loads that replaced presets, so that whoever keeps an edit history
    // can tell that it no longer applies.
    int loads() const { return loads_; }
    // False until the internal presets were loaded from or saved to the unit or a file:
    // until then they are the start-up placeholders, not the unit's.
    bool internalKnown() const { return internalKnown_; }

private:
    const PresetMemory& memory_;
    std::array<PresetRecord, ImageRecords> stored_;
    std::array<uint8_t, HolderNameBytes> storedHolder_{};
    int loads_ = 0;
    bool internalKnown_ = false;
};

// True when two records agree in what the user edits: name, chain and parameter words.
bool SameContent(const PresetRecord& a, const PresetRecord& b);

} // namespace qor
