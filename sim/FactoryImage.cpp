/*
 * Builds the bytes a new unit holds and loads them into a simulator. defaultPreset makes one
 * 128-byte record sealed by crc16. factoryImage repeats that record into the internal preset area
 * and into the three card slots. It puts a header from areaHeader in front of each area: a fixed
 * word, a value, the packed date, and the area's crc16 with its complement. It also adds the
 * configuration record and its marker byte, returning unit memory followed by card memory, which
 * makeFactoryFresh splits again at UnitMemorySize.
 */
#include "sim/FactoryImage.h"

#include "sim/Simulator.h"

#include <cstdint>

namespace qorsim {

namespace {

constexpr uint32_t AreaMagic = 0x20010119;
constexpr uint32_t HeaderValue = 64;

// CRC-16/CCITT-FALSE, as the unit checks records and areas.
uint16_t crc16(const char* data, int n)
{
    // The register starts at 0xFFFF. Each byte goes into the high half and is shifted out most
    // significant bit first through polynomial 0x1021, with no final XOR.
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < n; ++i) {
        crc ^= uint16_t(uint8_t(data[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

// Writes the low `width` bytes of v little-endian from offset `at`; callers keep at + width within
// b.
void putLe(QByteArray& b, int at, uint32_t v, int width)
{
    for (int i = 0; i < width; ++i)
        b[at + i] = char(v >> (8 * i));
}

// The default preset: every module bypassed, the standard chain, checksummed.
QByteArray defaultPreset()
{
    QByteArray r(RecordSize, '\0');
    const QByteArray name("default");
    r.replace(0x01, name.size(), name);
    const uint8_t chain[14] = {10, 4, 5, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9, 15};
    for (int j = 0; j < 14; ++j)
        r[0x14 + j] = char(chain[j]);
    const struct {
        int word;
        uint32_t value;
    } words[] = {{0, 0x00000032}, {1, 0x014003E8}, {2, 0x014003E8}, {3, 0x014003E8}, {4, 0x014003E8},
                 {5, 0x050600D8}, {6, 0x0000F600}, {7, 0x00000A00}, {8, 0x00320A00}, {11, 0x0A000064},
                 {19, 0x00000600}};
    for (const auto& w : words)
        putLe(r, 0x2C + 4 * w.word, w.value, 4);
    // The checksum covers bytes 0x00-0x7B. The last word set, word 19 at 0x2C + 76 = 0x78, ends at
    // 0x7B, just before it. The checksum goes at 0x7C and its complement at 0x7E, so the two
    // 16-bit halves always sum to 0xFFFF.
    const uint16_t crc = crc16(r.constData(), 0x7C);
    putLe(r, 0x7C, crc, 2);
    putLe(r, 0x7E, uint16_t(~crc), 2);
    return r;
}

QByteArray areaHeader(const QByteArray& area, QDate date)
{
    QByteArray h(16, '\0');
    putLe(h, 0, AreaMagic, 4);
    putLe(h, 4, HeaderValue, 4);
    // The year sits in the upper 16 bits, the month in byte 1 and the day in byte 0.
    putLe(h, 8, uint32_t(date.year()) * 65536 + uint32_t(date.month()) * 256 + uint32_t(date.day()), 4);
    const uint16_t crc = crc16(area.constData(), int(area.size()));
    putLe(h, 12, crc, 2);
    putLe(h, 14, uint16_t(~crc), 2);
    return h;
}

// "br" 1.0 with replacing internal presets enabled and everything else 0.
QByteArray defaultConfiguration()
{
    QByteArray c(56, '\0');
    c[0] = 'b';
    c[1] = 'r';
    c[2] = 1;
    c[7] = 1;
    return c;
}

}  // namespace

QByteArray factoryImage(QDate date)
{
    QByteArray unit(int(UnitMemorySize), '\0');
    const QByteArray preset = defaultPreset();
    const QByteArray internal = preset.repeated(InternalPresets);
    unit.replace(int(PresetHeaderAddress), 16, areaHeader(internal, date));
    unit.replace(int(PresetRecordsAddress), int(internal.size()), internal);
    const QByteArray config = defaultConfiguration();
    unit.replace(int(ConfigRecordAddress), int(config.size()), config);
    // 0x5BFFF is the byte just before the preset header at 0x5C000.
    unit[int(ConfigMarkerAddress)] = char(0x55);

    // Three card slots of 256 bytes, each a preset in its first half.
    QByteArray card(int(CardMemorySize), '\0');
    QByteArray cardArea(CardAreaSize, '\0');
    for (int slot = 0; slot < 3; ++slot)
        cardArea.replace(slot * 2 * RecordSize, RecordSize, preset);
    card.replace(CardHeaderAddress, 16, areaHeader(cardArea, date));
    card.replace(CardAreaAddress, CardAreaSize, cardArea);  // the holder name stays empty
    return unit + card;
}

void makeFactoryFresh(Simulator& sim)
{
    const QByteArray image = factoryImage(QDate::currentDate());
    sim.setUnitMemory(0, image.left(int(UnitMemorySize)));
    sim.setCardMemory(0, image.mid(int(UnitMemorySize)));
}

}  // namespace qorsim
