/*
 * Maps list rows and preset numbers to record indices and label text, and turns the list offset
 * into a scroll-bar elevator position and back, both linearly. Presets 1 to 50 sit on even
 * records, 51 to 100 on odd records, and cards A, B, C on records 100, 102, 104.
 */
#include "panel/PresetList.h"

namespace qor::presetlist {

int recordOfPreset(int n)
{
    // Preset 51 gives 2 * 50 - 99 = 1, and preset 100 gives 99, so the upper half fills the odd
    // records.
    return n <= 50 ? 2 * (n - 1) : 2 * (n - 1) - 99;
}

int recordOfRow(int row, int listOffset)
{
    if (row < InternalRows)
        return recordOfPreset(listOffset + row + 1);
    // Row 18 gives 100 + 2 = 102, the record of card B.
    return CardFirstRecord + 2 * (row - InternalRows);
}

QString presetLabel(int record)
{
    if (record >= CardFirstRecord)
        return QString(QChar('A' + (record - CardFirstRecord) / 2));
    if (record % 2 == 0)
        return QString::number(record / 2 + 1);
    return QString::number((record - 1) / 2 + 51);
}

QString rowText(int row, int listOffset, const QString& name)
{
    if (row < InternalRows)
        return QString("%1. %2").arg(listOffset + row + 1).arg(name);
    return QString("%1. %2").arg(QChar('A' + row - InternalRows)).arg(name);
}

int elevatorTop(int listOffset, int top, int bottom)
{
    return top + listOffset * (bottom - top) / MaxOffset;
}

int offsetForElevator(int c, int top, int bottom)
{
    // A track without room keeps the list at its first row (and must not divide by zero).
    if (bottom <= top || c <= top)
        return 0;
    if (c >= bottom)
        c = bottom;
    // With top 10 and bottom 93, c = 51 gives 41 * 83 / 83 = 41.
    return (c - top) * MaxOffset / (bottom - top);
}

} // namespace qor::presetlist
