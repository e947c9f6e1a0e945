/*
 * Reads and writes the header fields as little-endian values at fixed byte offsets: magic at 0,
 * value at 4, date at 8, then the CRC and its complement at 12 and 14, which fill all 16 bytes.
 */
#include "presets/AreaHeader.h"

#include "presets/LittleEndian.h"

#include <QDate>

namespace qor {

uint32_t AreaHeader::magic() const { return le::get32(bytes.data()); }
void AreaHeader::setMagic(uint32_t v) { le::put32(bytes.data(), v); }
uint32_t AreaHeader::headerValue() const { return le::get32(bytes.data() + 4); }
void AreaHeader::setHeaderValue(uint32_t v) { le::put32(bytes.data() + 4, v); }
uint32_t AreaHeader::date() const { return le::get32(bytes.data() + 8); }
void AreaHeader::setDate(uint32_t v) { le::put32(bytes.data() + 8, v); }
uint16_t AreaHeader::areaCrc() const { return le::get16(bytes.data() + 12); }
uint16_t AreaHeader::areaCrcInverse() const { return le::get16(bytes.data() + 14); }

void AreaHeader::setAreaCrc(uint16_t crc)
{
    le::put16(bytes.data() + 12, crc);
    // A CRC of 0 gets the complement 0xFFFF, so after this call hasNoErrorDetection is false.
    le::put16(bytes.data() + 14, static_cast<uint16_t>(~crc));
}

void AreaHeader::stamp(uint32_t d)
{
    setMagic(Magic);
    setHeaderValue(DefaultValue);
    setDate(d);
}

uint32_t TodayAsHeaderDate()
{
    const QDate d = QDate::currentDate();
    // The year goes in the upper 16 bits and the month and day in one byte each; diffHeaders
    // splits the value the same way.
    return static_cast<uint32_t>(d.year()) * 65536u + static_cast<uint32_t>(d.month()) * 256u
        + static_cast<uint32_t>(d.day());
}

} // namespace qor
