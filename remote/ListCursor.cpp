/*
 * Pure arithmetic over list positions. moveCursor steps and clamps a position, and offsetShowing
 * scrolls the internal rows to keep it visible. The other functions convert between positions,
 * screen rows and preset records.
 */
#include "remote/ListCursor.h"

#include "panel/PresetList.h"

#include <algorithm>

namespace qor::presetlist {

ListCursor moveCursor(ListCursor from, CursorMove move)
{
    // Clamping happens both before and after the step: position 0 moved Up becomes -1 and is
    // clamped back to 0.
    int p = std::clamp(from.position, 0, CursorPositions - 1);
    switch (move) {
    case CursorMove::Up: --p; break;
    case CursorMove::Down: ++p; break;
    case CursorMove::PageUp: p -= InternalRows; break;
    case CursorMove::PageDown: p += InternalRows; break;
    case CursorMove::Home: p = 0; break;
    case CursorMove::End: p = CursorPositions - 1; break;
    }
    p = std::clamp(p, 0, CursorPositions - 1);
    return {p, offsetShowing(p, from.listOffset)};
}

int offsetShowing(int position, int listOffset)
{
    const int offset = std::clamp(listOffset, 0, MaxOffset);
    // Card positions sit on fixed rows, so they keep the offset. A position above the view becomes
    // the top row, and one at offset + InternalRows raises the offset by one.
    if (position >= 100)
        return offset;
    if (position < offset)
        return position;
    if (position >= offset + InternalRows)
        return position - InternalRows + 1;
    return offset;
}

int rowOfPosition(int position, int listOffset)
{
    if (position >= 100)
        return InternalRows + (position - 100);
    const int row = position - listOffset;
    return row >= 0 && row < InternalRows ? row : -1;
}

int positionOfRow(int row, int listOffset)
{
    return row < InternalRows ? listOffset + row : 100 + (row - InternalRows);
}

int positionOfRecord(int record)
{
    if (record < 0 || record >= CardFirstRecord + 6)
        return -1;
    if (record >= CardFirstRecord)
        return record % 2 == 0 ? 100 + (record - CardFirstRecord) / 2 : -1;
    // Records interleave: even record r is position r/2, and odd record r is 50 + (r-1)/2, so
    // record 3 is 51. CardFirstRecord + 2 is 101, and odd card records give -1.
    return record % 2 == 0 ? record / 2 : (record - 1) / 2 + 50;
}

} // namespace qor::presetlist
