// What the export and the import of preset documents agree on: the format's name and
// version, and the record bytes no knob owns.
#pragma once

#include "modules/PresetText.h"

#include <QString>

#include <vector>

namespace qor::modules::document {

inline const QString Format = QStringLiteral("qor-presets");
constexpr int Version = 2;  // 1: keys sorted, the first knob names
constexpr int ReservedOffset = 0x23, ReservedBytes = 5;
constexpr int CrcCovered = PresetRecord::CrcOffset;  // bytes 0x00..0x7B

// Words that belong to no module: they travel with the record unchanged.
std::vector<int> unusedWords();

// A record as a reset leaves it.
PresetRecord defaultRecord();

} // namespace qor::modules::document
