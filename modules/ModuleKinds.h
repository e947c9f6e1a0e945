#pragma once
#include <cstdint>

namespace qor {

// What is known of each module kind of a preset chain: its name, where its picture
// lies in the skin, where it belongs, which word holds its on bit and where the
// on/off switch is sent.
struct ModuleKindInfo {
    int homeImage;      // Device section whose rectangle holds the module's picture
    int standardFirst;  // standard slot range (first..last); -1: fixed, never marked
    int standardLast;
    int onWord;         // moduleWord index of the on bit; -1: never lit (input)
    int block;          // block of the on/off frame; -1: no switch
    int slotAdd;        // added to the clicked slot in the on/off frame
    const char* warningKey; // Warnings key, or nullptr
    bool fixed;         // cannot be dragged
    int word;           // moduleWord index of its parameter word; 20: the input word
    const char* key;    // short stable name, "compressor" (documents, qorctl)
    const char* caption; // "Compressor"
};

// Kinds 2..15; nullptr for any other kind (such a slot shows the resting
// picture, takes no clicks and cannot be dragged).
const ModuleKindInfo* moduleKindInfo(int kind);

// Kind by its key; 0 when no kind has it.
int moduleKindByKey(const char* key);

// Kinds in the order of the default chain (input first, limiter last).
inline constexpr int ModuleKindOrder[14] = {10, 4, 5, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9, 15};

// True when the kind shown in slot carries the moved-module marker.
bool carriesMarker(int kind, int slot);

// Moves chain[from] to slot to; the kinds between move one slot toward from,
// so the rest keeps its order (a removal and an insertion, not a swap).
void moveChainSlot(uint8_t* chain, int slotCount, int from, int to);

} // namespace qor
