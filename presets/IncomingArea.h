#pragma once
#include "presets/PresetMemory.h"
#include "presets/TransferUi.h"

#include <array>

namespace qor {

// The two messages of a source of internal presets (the unit or an all-presets file).
struct AreaMessages {
    const char* checksum;
    const char* noErrorDetection;
};
extern const AreaMessages UnitAreaMessages;
extern const AreaMessages FileAreaMessages;

// What the checks of an incoming area found (the data is taken over all the same).
struct AreaFindings {
    bool checksumMismatch = false;
    int invalidPresets = 0;
    bool clean() const { return !checksumMismatch && invalidPresets == 0; }
};

// Checks an incoming internal area against its header, validates every preset in it
// (invalid ones become the default, renamed "PRESET n") and then takes header and area
// over into the image. The panel names invalid presets 51 to 100 only, and none when the
// header carries no checksum; `nameEvery` names each one (qorctl, which must say what it
// refuses).
AreaFindings TakeOverIncomingArea(const AreaHeader& header, std::array<uint8_t, InternalAreaBytes>& area,
                          const AreaMessages& messages, PresetMemory& memory, TransferUi& ui, bool nameEvery = false);

// Validates the three card presets of a 768-byte card area in place; returns, for each
// of A, B, C, whether it was invalid and reset.
std::array<bool, 3> ValidateCardArea(std::array<uint8_t, CardAreaBytes>& area);

} // namespace qor
