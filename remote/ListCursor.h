#pragma once
// The keyboard's mark in the preset list: the presets in list order (internal 1 to
// 100, then card presets A, B, C) and the list offset that keeps the marked one on a
// visible row. Moving the mark never selects or sends anything.

namespace qor::presetlist {

enum class CursorMove { Up, Down, PageUp, PageDown, Home, End };

// Positions 0..99 are internal presets 1..100, 100..102 card presets A..C.
constexpr int CursorPositions = 103;

struct ListCursor {
    int position = 0;
    int listOffset = 0;
    bool operator==(const ListCursor&) const = default;
};

// The mark after a key, scrolled into view (card rows are always in view).
ListCursor moveCursor(ListCursor from, CursorMove move);
// Scrolls as little as needed to show the marked preset.
int offsetShowing(int position, int listOffset);
// The row (0..19) that shows position, -1 when it is scrolled out of view.
int rowOfPosition(int position, int listOffset);
// The position shown by row (0..19).
int positionOfRow(int row, int listOffset);
// The position of a preset record; -1 for the spare halves of the card area.
int positionOfRecord(int record);

} // namespace qor::presetlist
