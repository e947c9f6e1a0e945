#pragma once
// How raw words and the header's date are written in documents and differences:
// one form, so an exported document and a diff of the same file read alike.
#include <QString>
#include <cstdint>

namespace qor::modules {

// 0x0012ABCD: eight upper-case hex digits after a lower-case prefix.
inline QString hex32(uint32_t v)
{
    return QStringLiteral("0x%1").arg(QString::number(v, 16).rightJustified(8, QLatin1Char('0')).toUpper());
}

// The header's packed date (year << 16 | month << 8 | day) as YYYY-MM-DD.
inline QString dateText(uint32_t v)
{
    return QStringLiteral("%1-%2-%3")
        .arg(v >> 16, 4, 10, QLatin1Char('0'))
        .arg((v >> 8) & 0xFF, 2, 10, QLatin1Char('0'))
        .arg(v & 0xFF, 2, 10, QLatin1Char('0'));
}

} // namespace qor::modules
