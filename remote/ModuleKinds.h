#pragma once
#include <cstdint>

namespace qor {

// What the main window knows about each module kind of a preset chain: where its
// picture lies in the skin, where it belongs, which word holds its on bit and
// where the on/off switch is sent.
struct ModuleKindInfo {
    int homeImage;      // Device section whose rectangle holds the module's picture
    int standardFirst;  // standard slot range (first..last); -1: fixed, never marked
    int standardLast;
    int onWord;         // moduleWord index of the on bit; -1: never lit (input)
    int block;          // block of the on/off frame; -1: no switch
    int slotAdd;        // added to the clicked slot in the on/off frame
    const char* warningKey; // Warnings key, or nullptr
    bool fixed;         // cannot be dragged
};

// Kinds 2..15; nullptr for any other kind (such a slot shows the resting
// picture, takes no clicks and cannot be dragged).
const ModuleKindInfo* moduleKindInfo(int kind);

// True when the kind shown in slot carries the moved-module marker.
bool carriesMarker(int kind, int slot);

// Moves chain[from] to slot to; the kinds between move one slot toward from,
// so the rest keeps its order (a removal and an insertion, not a swap).
void moveChainSlot(uint8_t* chain, int slots, int from, int to);

} // namespace qor
