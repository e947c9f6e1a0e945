#pragma once
#include <QString>

namespace qor {

// Numbering of the preset list and the geometry of its scroll bar.
namespace presetlist {

constexpr int InternalRows = 17;     // rows 0..16 show internal presets
constexpr int Rows = 20;             // rows 17..19 show card presets A, B, C
constexpr int MaxOffset = 83;        // 100 presets - 17 rows
constexpr int CardFirstRecord = 100;

// Record of internal preset n (1..100).
int recordOfPreset(int n);
// Record shown by row (0..19) at the given list offset.
int recordOfRow(int row, int listOffset);
// "51" for record 1, "A" for record 100.
QString presetLabel(int record);
// "17. PRESET 17" / "A. " row text.
QString rowText(int row, int listOffset, const QString& name);

// Elevator top for listOffset with limits T and B.
int elevatorTop(int listOffset, int top, int bottom);
// List offset for an elevator dragged to candidate top c; 0 when the track has no room.
int offsetForElevator(int c, int top, int bottom);

} // namespace presetlist
} // namespace qor
