/*
 * Unit tests for the preset record format: the CRC-16 routine, the byte layout of a reset record,
 * ValidatePreset's accept, repair and reject rules, name truncation, display and record numbering,
 * checksum updates over a PresetMemory, and list scrolling. The defaultRecord helper supplies the
 * record ResetPreset produces. It is the layout reference and also what a rejected record must
 * equal afterwards. The ValidatePreset cases are table-driven through a parameterised fixture. It
 * compares the record after validation either with its copy taken just before the call or with the
 * default.
 */
#include "presets/Crc16.h"
#include "presets/PresetMemory.h"
#include "presets/PresetRecord.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qor;

namespace {

// Reference record: the layout test reads it, and ValidatePreset must restore exactly this record
// when it rejects one.
PresetRecord defaultRecord()
{
    PresetRecord r;
    ResetPreset(r);
    return r;
}

// Writes ids into consecutive chain slots starting at slot 0, so a list of 14 ids leaves slot 14
// at whatever value it held before.
void setChain(PresetRecord& r, std::initializer_list<int> ids)
{
    int j = 0;
    for (int id : ids) r.setChain(j++, static_cast<uint8_t>(id));
}

} // namespace

TEST(Crc16, CheckValue)
{
    const char* digits = "123456789";
    // A single pass over all nine digits from the seed 0xFFFF must give the expected check value.
    EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(digits), 9, 0xFFFF), 0x29B1);
    // Continuing from a previous result gives the CRC of the whole.
    const uint16_t part = Crc16(reinterpret_cast<const uint8_t*>(digits), 4, 0xFFFF);
    EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(digits) + 4, 5, part), 0x29B1);
}

TEST(PresetRecord, DefaultLayoutIsLittleEndianAtFixedOffsets)
{
    const PresetRecord r = defaultRecord();
    EXPECT_EQ(r.name(), "default");
    // The name begins at byte 1; comparing eight bytes also checks the NUL after the seven
    // characters.
    EXPECT_EQ(std::memcmp(r.bytes.data() + 1, "default\0", 8), 0);
    const uint8_t chain[] = {10, 4, 5, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9, 15, 0};
    // The chain starts at 0x14, which puts slot 14 at 0x22 and holds 0 there; the "terminator set"
    // case makes that byte non-zero and is rejected.
    EXPECT_EQ(std::memcmp(r.bytes.data() + 0x14, chain, 15), 0);
    // AGC word 0x050600D8 at 0x40, little-endian.
    const uint8_t agc[] = {0xD8, 0x00, 0x06, 0x05};
    EXPECT_EQ(std::memcmp(r.bytes.data() + 0x40, agc, 4), 0);
    // 0x600 is also the word ValidatePreset writes when it fills an empty limiter slot (see
    // EmptyLimiterSlotGetsDefaultLimiter).
    EXPECT_EQ(r.moduleWord(19), 0x00000600u);
    // These raw bytes match the low half of 0x00000600 stored little-endian.
    EXPECT_EQ(r.bytes[0x78], 0x00);
    EXPECT_EQ(r.bytes[0x79], 0x06);
    // A reset leaves both checksum fields zero, and the "crc 0" validate case shows a zero CRC
    // skips the CRC check.
    EXPECT_EQ(r.crc(), 0);
    EXPECT_EQ(r.crcInverse(), 0);
    EXPECT_EQ(r.sortIndex(), 0);
}

// One validation case: a label, a change applied to the prepared record, the expected return
// value, and whether rejection must turn the record into defaultRecord() rather than leave it
// untouched.
struct ValidateCase {
    const char* what;
    void (*mutate)(PresetRecord&);
    int result;
    bool resetToDefault;
};
// Makes gtest print the case label instead of raw bytes when a parameterised case fails.
void PrintTo(const ValidateCase& c, std::ostream* os) { *os << c.what; }

class ValidatePresetTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidatePresetTest, ResultAndRecord)
{
    PresetRecord r = defaultRecord();
    // A non-default name and module word make a reset to default distinguishable from no change at
    // all.
    r.setName("Talk");
    r.setModuleWord(7, 0x10000A11);
    GetParam().mutate(r);
    // The snapshot is taken after the mutation, so "unchanged" means ValidatePreset itself wrote
    // nothing.
    const PresetRecord before = r;
    EXPECT_EQ(ValidatePreset(r), GetParam().result);
    if (GetParam().resetToDefault)
        EXPECT_EQ(r, defaultRecord());
    else
        EXPECT_EQ(r, before);
}

// Chain sums: slots 0 to 12 of the default add up to 104 (10+4+5+7+11+12+13+14+2+6+3+8+9). "id 1
// compensated" keeps 104 with 1 in slot 1 and 15 in slot 12. "sum not 104" raises slot 1 from 4 to
// 5, giving 105. "id 0" also reaches 104 and is still rejected.
const ValidateCase validateCases[] = {
    {"plain valid", [](PresetRecord&) {}, 0, false},
    {"good crc", [](PresetRecord& r) { r.updateCrc(); }, 0, false},
    {"crc 0 with arbitrary content passes the crc step", [](PresetRecord& r) { r.bytes[0x7E] = 0x55; }, 0, false},
    {"wrong crc", [](PresetRecord& r) { r.updateCrc(); r.bytes[5] ^= 1; }, 1, true},
    {"inverse only tested for non-zero", [](PresetRecord& r) { r.updateCrc(); r.bytes[0x7E] = 0x01; r.bytes[0x7F] = 0; }, 0, false},
    {"18-character name", [](PresetRecord& r) { r.setName("ABCDEFGHIJKLMNOPQR"); }, 0, false},
    {"19 characters, no terminator", [](PresetRecord& r) { std::memset(r.bytes.data() + 1, 'x', 19); }, 1, true},
    {"input not first", [](PresetRecord& r) { r.setChain(0, 4); r.setChain(1, 10); }, 1, true},
    {"terminator set", [](PresetRecord& r) { r.bytes[0x22] = 1; }, 1, true},
    {"any order with sum 104", [](PresetRecord& r) { setChain(r, {10, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}); }, 0, false},
    {"id 1 compensated", [](PresetRecord& r) { setChain(r, {10, 1, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 15}); }, 0, false},
    {"id 0 in the chain", [](PresetRecord& r) { setChain(r, {10, 0, 4, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 15}); }, 1, true},
    {"id 16 in the chain", [](PresetRecord& r) { setChain(r, {10, 16, 1, 2, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}); }, 1, true},
    {"sum not 104", [](PresetRecord& r) { r.setChain(1, 5); }, 1, true},
    {"limiter slot out of range", [](PresetRecord& r) { r.setChain(13, 16); }, 1, true},
    {"limiter slot 200", [](PresetRecord& r) { r.setChain(13, 200); }, 1, true},
    {"bit 31 in input word", [](PresetRecord& r) { r.setInputWord(0x80000000); }, 1, true},
    {"bit 31 in an unused word", [](PresetRecord& r) { r.setModuleWord(15, 0x80000001); }, 1, true},
    {"bit 31 in the limiter word", [](PresetRecord& r) { r.setModuleWord(19, 0x80000600); }, 1, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, ValidatePresetTest, ::testing::ValuesIn(validateCases));

TEST(ValidatePreset, EmptyLimiterSlotGetsDefaultLimiter)
{
    PresetRecord r = defaultRecord();
    r.setChain(13, 0);
    r.setModuleWord(19, 0x12345);
    // An empty limiter slot is repaired, not rejected: the result is 0, slot 13 becomes 15, and
    // word 19 is overwritten with 0x600 whatever it held.
    EXPECT_EQ(ValidatePreset(r), 0);
    EXPECT_EQ(r.chain(13), 15);
    EXPECT_EQ(r.moduleWord(19), 0x00000600u);
}

TEST(PresetRecord, SetNameNeverOverrunsNameField)
{
    PresetRecord r = defaultRecord();
    // Forty characters are cut to 18. Byte 0x13 stays the terminator and chain slot 0 at 0x14
    // keeps its default 10, so the write stays within bytes 1 to 0x13.
    r.setName(std::string(40, 'y'));
    EXPECT_EQ(r.nameLength(), 18);
    EXPECT_EQ(r.bytes[0x13], 0);
    EXPECT_EQ(r.chain(0), 10);
}

TEST(Numbering, BothWays)
{
    // In these cases, display 0–49 maps to even records (49→98), display 50–99 to odd records
    // (50→1, 99→99), and from 100 on display n maps to record 100+2(n−100) (101→102, 102→104).
    const struct { int display, record; } cases[] = {
        {0, 0}, {49, 98}, {50, 1}, {99, 99}, {100, 100}, {101, 102}, {102, 104}};
    for (auto c : cases) {
        EXPECT_EQ(DisplayToRecord(c.display), c.record) << c.display;
        EXPECT_EQ(RecordToDisplay(c.record), c.display) << c.record;
    }
    EXPECT_EQ(RecordToDisplay(-1), -1);
    // Every display number from 0 to 102 must survive the trip to a record number and back.
    for (int n = 0; n < 103; ++n) EXPECT_EQ(RecordToDisplay(DisplayToRecord(n)), n);
}

TEST(UpdateChecksums, RecordsThenAreas)
{
    PresetMemory m;
    // Changing one internal record and one card record makes both areas differ from a fresh
    // memory.
    m.presets[3].setName("x");
    m.presets[104].setName("card");
    UpdateChecksums(m);
    for (const auto& r : m.presets) {
        EXPECT_EQ(r.crc(), r.computeCrc());
        EXPECT_EQ(static_cast<uint16_t>(~r.crc()), r.crcInverse());
    }
    const auto area = m.internalArea();
    // The area is read after the update, so its CRC must cover the record checksums
    // UpdateChecksums wrote first.
    EXPECT_EQ(m.internalHeader.areaCrc(), Crc16(area.data(), area.size()));
    EXPECT_EQ(m.internalHeader.areaCrcInverse(), static_cast<uint16_t>(~m.internalHeader.areaCrc()));
    const auto card = m.cardArea();
    EXPECT_EQ(m.cardHeader.areaCrc(), Crc16(card.data(), card.size()));
    // Header bytes: magic 0x20010119 stored little-endian.
    const uint8_t magic[] = {0x19, 0x01, 0x01, 0x20};
    EXPECT_EQ(std::memcmp(m.internalHeader.bytes.data(), magic, 4), 0);
    EXPECT_EQ(m.internalHeader.headerValue(), 64u);
}

TEST(PresetMemory, ScrollKeepsPresetAmongSeventeenRows)
{
    // In these cases, scrolling down sets the offset to k−17 (30→13), scrolling up sets it to k−1
    // (30→29), and a preset already in view leaves the offset as it was.
    const struct { int offset, k, expected; } cases[] = {{0, 5, 0}, {0, 30, 13}, {40, 30, 29}, {20, 25, 20}, {83, 100, 83}};
    for (auto c : cases) {
        PresetMemory m;
        m.listOffset = c.offset;
        m.scrollToPreset(c.k);
        EXPECT_EQ(m.listOffset, c.expected) << c.offset << " " << c.k;
    }
}
