#pragma once
#include "presets/PresetMemory.h"

namespace qor {

// Sets sortIndex of records 0..99: 0 for empty or blank names, otherwise the 1-based
// position of the name in case-insensitive, locale-aware order (records taken in memory order).
void RankPresetNames(PresetMemory& memory);

} // namespace qor
