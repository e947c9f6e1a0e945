// Show/collect mapping between the record and the window's controls.
#include "config/ConfigControls.h"
#include "config/ConfigRecord.h"

#include <gtest/gtest.h>

using namespace qor::config;

// The defaults hold the "br" magic and version 1.0, and every later byte is 0 except the
// ReplaceInternalPresetOffset byte, which is 1.
TEST(ConfigRecord, DefaultsAreTheNewConfiguration)
{
    const ConfigRecord r = ConfigRecord::defaults();
    EXPECT_EQ(r.at(0), 'b');
    EXPECT_EQ(r.at(1), 'r');
    EXPECT_EQ(r.versionMajor(), 1);
    EXPECT_EQ(r.versionMinor(), 0);
    for (int i = 4; i < ConfigRecord::Size; ++i)
        EXPECT_EQ(r.at(i), i == ConfigRecord::ReplaceInternalPresetOffset ? 1 : 0) << "byte " << i;
}

// cleared tells whether showing the record must zero bytes 20 to 55 and show every level as 0.
struct VersionCase {
    uint8_t major, minor;
    bool cleared;
};

class VersionRule : public ::testing::TestWithParam<VersionCase> {};

// show changes the record it is given, and only for version exactly 1.0; for any other version,
// including 0.0 and 1.1, the 0xF6 bytes stay and show as level -10, since 0xF6 as a signed byte is
// -10.
TEST_P(VersionRule, OnlyVersion10ClearsLevelsAndReserved)
{
    const auto c = GetParam();
    ConfigRecord r = ConfigRecord::defaults();
    r.setVersion(c.major, c.minor);
    for (int i = 20; i < 56; ++i)
        r.set(i, 0xF6);
    ConfigControls controls;
    controls.show(r);
    for (int i = 20; i < 56; ++i)
        EXPECT_EQ(r.at(i), c.cleared ? 0 : 0xF6) << "byte " << i;
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(controls.level[n], c.cleared ? 0 : -10);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionRule,
                         ::testing::Values(VersionCase{1, 0, true}, VersionCase{1, 10, false},
                                           VersionCase{0, 0, false}, VersionCase{2, 0, false},
                                           VersionCase{1, 1, false}));

TEST(ConfigControls, Version10RecordSavedAgainWrites110AndZeroLevels)
{
    ConfigRecord r = ConfigRecord::defaults();
    for (int i = 20; i < 25; ++i)
        r.set(i, 0xFB);
    ConfigControls c;
    c.show(r);
    c.collect(r);
    EXPECT_EQ(r.versionMajor(), 1);
    EXPECT_EQ(r.versionMinor(), 10);
    for (int i = 20; i < 56; ++i)
        EXPECT_EQ(r.at(i), 0) << "byte " << i;
}

// One stored byte, what the controls show, and what collecting gives back.
struct RoundTripCase {
    const char* name;
    int offset;
    // stored is placed at offset before show; collected is what collect writes back at the same
    // offset.
    uint8_t stored;
    uint8_t collected;
};

class ShowCollect : public ::testing::TestWithParam<RoundTripCase> {};

// The record is set to version 1.10 first, so show does not zero bytes 20 and above before the
// level cases are checked.
TEST_P(ShowCollect, StoredByteComesBackAsCollected)
{
    const auto c = GetParam();
    ConfigRecord r = ConfigRecord::defaults();
    r.setVersion(1, 10);
    r.set(c.offset, c.stored);
    ConfigControls controls;
    controls.show(r);
    ConfigRecord out = r;
    controls.collect(out);
    EXPECT_EQ(out.at(c.offset), c.collected);
}

// Out-of-range list values collect as the last item (preset order 9 gives 1, smart card read 200
// gives 2); 6|(1<<6) = 0x46 has no trigger item and collects as 0xFF; levels clamp, so -30 at byte
// 20 gives -20 and 12 at byte 24 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, ShowCollect,
    ::testing::Values(
        RoundTripCase{"SyncExternalOnly", 4, 2, 2}, RoundTripCase{"SyncBoth", 4, 3, 3},
        RoundTripCase{"SyncStrayBitsDropped", 4, 0xFC, 0},
        RoundTripCase{"PresetAccessOneIsEnabled", 5, 1, 0},
        RoundTripCase{"PresetAccessTwoIsDisabled", 5, 2, 2},
        RoundTripCase{"PresetAccessOtherIsEnabled", 5, 7, 0},
        RoundTripCase{"PresetOrderBeyondLastIsLast", 6, 9, 1},
        RoundTripCase{"ReplaceAnyNonZeroIsOn", 7, 0x80, 1},
        RoundTripCase{"SmartCardReadBeyondLastIsLast", 8, 200, 2},
        RoundTripCase{"SmartCardWriteBeyondLastIsLast", 9, 5, 1},
        RoundTripCase{"MeterBeyondLastIsLast", 10, 3, 1},
        RoundTripCase{"EnterAnyNonZeroIsLocked", 11, 0x42, 1},
        RoundTripCase{"TriggerAndAction", 12, 5 | (3 << 6), 5 | (3 << 6)},
        RoundTripCase{"TriggerWithoutItemIsAllOnes", 13, 6 | (1 << 6), 0xFF},
        RoundTripCase{"TriggerBitsAllOnes", 14, 0x3F, 0xFF},
        RoundTripCase{"InputAction", 17, 5, 5},
        RoundTripCase{"InputWithoutItemIs3F", 18, 9, 0x3F},
        RoundTripCase{"UpperBitsOfInput2to4Dropped", 19, 0xC1, 0x01},
        RoundTripCase{"PulseWidth", 16, (2 << 6) | 4, (2 << 6) | 4},
        RoundTripCase{"PulseWidthWithoutItemIsBits11", 16, (3 << 6) | 1, 0xC1},
        RoundTripCase{"DigitalInputLowest", 20, static_cast<uint8_t>(-20), static_cast<uint8_t>(-20)},
        RoundTripCase{"DigitalInputBelowLimitClamped", 20, static_cast<uint8_t>(-30), static_cast<uint8_t>(-20)},
        RoundTripCase{"AnalogInputBelowLimitClamped", 21, static_cast<uint8_t>(-22), static_cast<uint8_t>(-21)},
        RoundTripCase{"AnalogOutputLowest", 23, static_cast<uint8_t>(-24), static_cast<uint8_t>(-24)},
        RoundTripCase{"HybridAboveZeroClamped", 24, 12, 0},
        RoundTripCase{"ReservedKept", 40, 0x5A, 0x5A},
        RoundTripCase{"MagicKept", 0, 0x66, 0x66}),
    [](const ::testing::TestParamInfo<RoundTripCase>& i) { return std::string(i.param.name); });

// Sync byte 2 sets only the bit that the SyncExternalOnly case keeps; it fills two separate
// controls.
TEST(ConfigControls, ShowsSyncFlags2AsInternal48kExternal)
{
    ConfigRecord r = ConfigRecord::defaults();
    r.set(ConfigRecord::SyncFlagsOffset, 2);
    ConfigControls c;
    c.show(r);
    EXPECT_EQ(c.frequency, 0);  // "48kHz"
    EXPECT_EQ(c.external, 1);   // "external"
}

// Indices 0 and 1 print the level followed by "=> 0 dB", and 2 to 4 print "0 dB =>" followed by
// the level; for index 1, 0 gives 15 dBu, and for index 3, -24 gives -6 dBu.
TEST(ConfigControls, LevelTexts)
{
    EXPECT_EQ(levelText(0, -20), "-20 dBFS => 0 dB");
    EXPECT_EQ(levelText(1, 0), "15 dBu => 0 dB");
    EXPECT_EQ(levelText(2, -3), "0 dB => -3 dBFS");
    EXPECT_EQ(levelText(3, -24), "0 dB => -6 dBu");
    EXPECT_EQ(levelText(4, 0), "0 dB => 18 dBu");
}

#include "config/ConfigText.h"

// describeRecord gives one captioned line per field; a trigger byte of 0x07 has no item, so its
// raw value is printed, and a level of -21 on the analog input prints as -6 dBu, since 0 there is
// 15 dBu.
TEST(ConfigText, EveryFieldWithItsCaption)
{
    ConfigRecord r = ConfigRecord::defaults();
    r.setVersion(1, 10);
    r.set(ConfigRecord::SyncFlagsOffset, 2);
    r.set(ConfigRecord::OutputTriggerOffset + 1, 0x07);
    r.setLevelRef(1, -21);
    const QStringList lines = describeRecord(r);
    EXPECT_TRUE(lines.contains("Synchronisation / Sync Source: external"));
    EXPECT_TRUE(lines.contains("Trigger Outputs / Output-2: Trigger (none, stored 0x07), Action Tally"));
    EXPECT_TRUE(lines.contains("Input Levels / analog Input: -6 dBu => 0 dB"));
    EXPECT_TRUE(lines.contains("Replace Internal Preset: Enabled"));
    EXPECT_EQ(lines.filter("Trigger Inputs / Input-").size(), 4);
}
