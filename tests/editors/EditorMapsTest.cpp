// Value mappings of every pot of every editor against hand-worked values:
// both ends, the first step where the value changes, the display text, and
// the module defaults as a freshly reset preset holds them.
#include "remote/editors/EditorSpec.h"
#include "remote/editors/EqFrequency.h"
#include "remote/editors/PotMath.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qor::editors;

namespace {

using SpecFn = const EditorSpec& (*)();

struct MoveCase {
    SpecFn spec;
    int pot;   // 0-based
    int p;     // pot position
    int v;     // stored value
    const char* text;  // display text after the move, nullptr: no display
};

const MoveCase moveCases[] = {
    // Compressor: ratio, threshold, gain, then two backwards pots without display.
    {compSpec, 0, 0, 10, "1.0 : 1"},
    {compSpec, 0, 1, 10, "1.0 : 1"},
    {compSpec, 0, 2, 11, "1.1 : 1"},
    {compSpec, 0, 100, 100, "10.0 : 1"},
    {compSpec, 1, 0, -50, "-50 dB"},
    {compSpec, 1, 1, -50, "-50 dB"},
    {compSpec, 1, 2, -49, "-49 dB"},
    {compSpec, 1, 100, 10, " 10 dB"},
    {compSpec, 2, 0, 0, "  0 dB"},
    {compSpec, 2, 4, 0, "  0 dB"},
    {compSpec, 2, 5, 1, "  1 dB"},
    {compSpec, 2, 100, 20, " 20 dB"},
    // Pot 4 steps 7..0 at positions 1, 15, 29, 43, 58, 72, 86.
    {compSpec, 3, 0, 7, nullptr},  {compSpec, 3, 1, 6, nullptr},  {compSpec, 3, 14, 6, nullptr},
    {compSpec, 3, 15, 5, nullptr}, {compSpec, 3, 28, 5, nullptr}, {compSpec, 3, 29, 4, nullptr},
    {compSpec, 3, 42, 4, nullptr}, {compSpec, 3, 43, 3, nullptr}, {compSpec, 3, 57, 3, nullptr},
    {compSpec, 3, 58, 2, nullptr}, {compSpec, 3, 71, 2, nullptr}, {compSpec, 3, 72, 1, nullptr},
    {compSpec, 3, 85, 1, nullptr}, {compSpec, 3, 86, 0, nullptr}, {compSpec, 3, 100, 0, nullptr},
    {compSpec, 4, 0, 7, nullptr},  {compSpec, 4, 15, 5, nullptr}, {compSpec, 4, 100, 0, nullptr},
    // Expander: ratio stored negative.
    {expanderSpec, 0, 0, -10, "1 : 1.0"},
    {expanderSpec, 0, 4, -10, "1 : 1.0"},
    {expanderSpec, 0, 5, -11, "1 : 1.1"},
    {expanderSpec, 0, 100, -30, "1 : 3.0"},
    {expanderSpec, 1, 0, -60, "-60 dB"},
    {expanderSpec, 1, 2, -59, "-59 dB"},
    {expanderSpec, 1, 100, 0, "  0 dB"},
    {expanderSpec, 2, 0, 0, "  0 dB"},
    {expanderSpec, 2, 4, 0, "  0 dB"},
    {expanderSpec, 2, 5, 1, "  1 dB"},
    {expanderSpec, 2, 100, 20, " 20 dB"},
    {expanderSpec, 3, 0, 7, nullptr},
    {expanderSpec, 3, 85, 1, nullptr},
    {expanderSpec, 3, 86, 0, nullptr},
    {expanderSpec, 3, 100, 0, nullptr},
    {expanderSpec, 4, 0, 7, nullptr},
    {expanderSpec, 4, 1, 6, nullptr},
    {expanderSpec, 4, 100, 0, nullptr},
    // AGC
    {agcSpec, 0, 0, -20, "-20 dB"},
    {agcSpec, 0, 2, -20, "-20 dB"},
    {agcSpec, 0, 3, -19, "-19 dB"},
    {agcSpec, 0, 100, 20, " 20 dB"},
    {agcSpec, 1, 0, -40, "-40 dB"},
    {agcSpec, 1, 4, -40, "-40 dB"},
    {agcSpec, 1, 5, -39, "-39 dB"},
    {agcSpec, 1, 100, -20, "-20 dB"},
    {agcSpec, 2, 0, 3, "0.3 dB/s"},
    {agcSpec, 2, 8, 3, "0.3 dB/s"},
    {agcSpec, 2, 9, 4, "0.4 dB/s"},
    {agcSpec, 2, 100, 15, "1.5 dB/s"},
    {agcSpec, 3, 0, 5, "5 dB"},
    {agcSpec, 3, 3, 5, "5 dB"},
    {agcSpec, 3, 4, 6, "6 dB"},
    {agcSpec, 3, 100, 30, "30 dB"},
    // De-esser: pot 2 loses the blank before the 1 after a move.
    {deesSpec, 0, 0, 8, "0.8"},
    {deesSpec, 0, 9, 8, "0.8"},
    {deesSpec, 0, 10, 9, "0.9"},
    {deesSpec, 0, 100, 18, "1.8"},
    {deesSpec, 1, 0, 0, "1.0 :1"},
    {deesSpec, 1, 3, 0, "1.0 :1"},
    {deesSpec, 1, 4, 1, "1.1 :1"},
    {deesSpec, 1, 37, 11, "2.1 :1"},
    {deesSpec, 1, 100, 30, "4.0 :1"},
    {deesSpec, 2, 0, 20, nullptr},
    {deesSpec, 2, 3, 20, nullptr},
    {deesSpec, 2, 4, 21, nullptr},
    {deesSpec, 2, 100, 50, nullptr},
    // Limiter
    {limSpec, 0, 0, -5, " -5 dB"},
    {limSpec, 0, 3, -5, " -5 dB"},
    {limSpec, 0, 4, -4, " -4 dB"},
    {limSpec, 0, 100, 20, " 20 dB"},
    {limSpec, 1, 0, 3, "  3 dB/s"},
    {limSpec, 1, 5, 3, "  3 dB/s"},
    {limSpec, 1, 6, 4, "  4 dB/s"},
    {limSpec, 1, 100, 20, " 20 dB/s"},
    // Equaliser: gain, frequency table, bandwidth running backwards.
    {eqSpec, 0, 0, -12, "-12 dB"},
    {eqSpec, 0, 4, -12, "-12 dB"},
    {eqSpec, 0, 5, -11, "-11 dB"},
    {eqSpec, 0, 50, 0, "  0 dB"},
    {eqSpec, 0, 100, 12, " 12 dB"},
    {eqSpec, 1, 0, 22, "   22 Hz"},
    {eqSpec, 1, 1, 22, "   22 Hz"},
    {eqSpec, 1, 2, 25, "   25 Hz"},
    {eqSpec, 1, 56, 1000, " 1000 Hz"},
    {eqSpec, 1, 100, 20000, "20000 Hz"},
    {eqSpec, 2, 0, 20, "0.5"},
    {eqSpec, 2, 1, 19, "0.5"},
    {eqSpec, 2, 6, 18, "0.6"},
    {eqSpec, 2, 59, 9, "1.1"},
    {eqSpec, 2, 100, 3, "3.3"},
    // Sub, delay
    {subSpec, 0, 0, 30, " 30 Hz"},
    {subSpec, 0, 1, 31, " 31 Hz"},
    {subSpec, 0, 100, 200, "200 Hz"},
    {delaySpec, 0, 0, 0, "   0 ms"},
    {delaySpec, 0, 1, 10, "   1 ms"},
    {delaySpec, 0, 100, 1000, " 100 ms"},
    // Reverb: "%3d %" ends in a literal percent sign.
    {reverbSpec, 0, 0, 50, " 50 %"},
    {reverbSpec, 0, 1, 50, " 50 %"},
    {reverbSpec, 0, 2, 51, " 51 %"},
    {reverbSpec, 0, 100, 100, "100 %"},
    {reverbSpec, 1, 0, 0, "  0 %"},
    {reverbSpec, 1, 1, 1, "  1 %"},
    {reverbSpec, 1, 100, 100, "100 %"},
    {reverbSpec, 2, 0, 0, "  0 %"},
    {reverbSpec, 2, 1, 1, "  1 %"},
    {reverbSpec, 2, 100, 100, "100 %"},
    {reverbSpec, 3, 0, 0, nullptr},
    {reverbSpec, 3, 6, 0, nullptr},
    {reverbSpec, 3, 7, 1, nullptr},
    {reverbSpec, 3, 100, 15, nullptr},
    // Input: gain in 6 dB steps, level in hundredths of a dB.
    {inputSpec, 0, 0, 0, "  0 dB"},
    {inputSpec, 0, 11, 0, "  0 dB"},
    {inputSpec, 0, 12, 1, "  6 dB"},
    {inputSpec, 0, 100, 9, " 54 dB"},
    {inputSpec, 1, 0, -2000, "-20 dB"},
    {inputSpec, 1, 2, -2000, "-20 dB"},
    {inputSpec, 1, 3, -1900, "-19 dB"},
    {inputSpec, 1, 50, 0, "  0 dB"},
    {inputSpec, 1, 100, 2000, " 20 dB"},
};

TEST(EditorMaps, MoveStoresValueAndDisplayText)
{
    for (const MoveCase& c : moveCases) {
        const EditorSpec& s = c.spec();
        SCOPED_TRACE(std::string(s.formName) + " pot " + std::to_string(c.pot + 1) + " p=" + std::to_string(c.p));
        const PotSpec& pot = s.pots[size_t(c.pot)];
        EXPECT_EQ(pot.move(c.p), c.v);
        // The value survives a trip through its bit field.
        EXPECT_EQ(s.value(c.pot, s.moved(c.pot, 0, c.p)), c.v);
        if (c.text) {
            ASSERT_GE(pot.display, 0);
            EXPECT_EQ(s.textAfterMove(c.pot, c.v), c.text);
        } else {
            EXPECT_EQ(pot.display, -1);
        }
    }
}

struct ShowCase {
    SpecFn spec;
    int pot;
    int v;
    int p;  // position shown, after the pot's clamp
};

const ShowCase showCases[] = {
    {compSpec, 0, 10, 0},      {compSpec, 0, 55, 50},     {compSpec, 0, 100, 100},
    {compSpec, 1, -50, 0},     {compSpec, 1, 0, 83},      {compSpec, 1, 10, 100},
    {compSpec, 2, 0, 0},       {compSpec, 2, 1, 5},       {compSpec, 2, 20, 100},
    {compSpec, 3, 7, 0},       {compSpec, 3, 3, 57},      {compSpec, 3, 0, 100},
    {compSpec, 4, 7, 0},       {compSpec, 4, 0, 100},
    {expanderSpec, 0, -10, 0}, {expanderSpec, 0, -11, 5}, {expanderSpec, 0, -30, 100},
    {expanderSpec, 1, -60, 0}, {expanderSpec, 1, -59, 1}, {expanderSpec, 1, 0, 100},
    {expanderSpec, 2, 0, 0},   {expanderSpec, 2, 1, 5},   {expanderSpec, 2, 20, 100},
    {expanderSpec, 3, 7, 0},   {expanderSpec, 3, 6, 14},  {expanderSpec, 3, 0, 100},
    {expanderSpec, 4, 7, 0},   {expanderSpec, 4, 1, 85},  {expanderSpec, 4, 0, 100},
    {agcSpec, 0, -20, 0},      {agcSpec, 0, -19, 2},      {agcSpec, 0, 0, 50},      {agcSpec, 0, 20, 100},
    {agcSpec, 1, -40, 0},      {agcSpec, 1, -39, 5},      {agcSpec, 1, -20, 100},
    {agcSpec, 2, 3, 0},        {agcSpec, 2, 4, 8},        {agcSpec, 2, 5, 16},      {agcSpec, 2, 15, 100},
    {agcSpec, 3, 5, 0},        {agcSpec, 3, 6, 4},        {agcSpec, 3, 30, 100},
    {deesSpec, 0, 8, 0},       {deesSpec, 0, 9, 10},      {deesSpec, 0, 18, 100},
    // Below the range the unsigned division lands past the right end.
    {deesSpec, 0, 7, 100},     {deesSpec, 0, 0, 100},
    {deesSpec, 1, 0, 0},       {deesSpec, 1, 10, 33},     {deesSpec, 1, 30, 100},
    {deesSpec, 2, 20, 0},      {deesSpec, 2, 21, 3},      {deesSpec, 2, 50, 100},   {deesSpec, 2, 19, 100},
    {limSpec, 0, -5, 0},       {limSpec, 0, 0, 20},       {limSpec, 0, 20, 100},
    {limSpec, 1, 3, 0},        {limSpec, 1, 6, 17},       {limSpec, 1, 20, 100},
    {eqSpec, 0, -12, 0},       {eqSpec, 0, 0, 50},        {eqSpec, 0, 12, 100},
    {eqSpec, 1, 22, 0},        {eqSpec, 1, 25, 1},        {eqSpec, 1, 1000, 56},    {eqSpec, 1, 20000, 100},
    {eqSpec, 1, 0, 0},
    {eqSpec, 2, 20, 0},        {eqSpec, 2, 10, 59},       {eqSpec, 2, 3, 100},
    {subSpec, 0, 30, 0},       {subSpec, 0, 50, 11},      {subSpec, 0, 200, 100},
    {delaySpec, 0, 0, 0},      {delaySpec, 0, 15, 1},     {delaySpec, 0, 1000, 100},
    {reverbSpec, 0, 50, 0},    {reverbSpec, 0, 51, 2},    {reverbSpec, 0, 100, 100},
    {reverbSpec, 1, 37, 37},   {reverbSpec, 2, 100, 100},
    {reverbSpec, 3, 0, 0},     {reverbSpec, 3, 1, 6},     {reverbSpec, 3, 10, 66},  {reverbSpec, 3, 15, 100},
    {inputSpec, 0, 0, 0},      {inputSpec, 0, 1, 11},     {inputSpec, 0, 9, 100},
    {inputSpec, 1, -2000, 0},  {inputSpec, 1, -1900, 2},  {inputSpec, 1, 0, 50},    {inputSpec, 1, 2000, 100},
};

TEST(EditorMaps, ShowPlacesPot)
{
    for (const ShowCase& c : showCases) {
        const EditorSpec& s = c.spec();
        SCOPED_TRACE(std::string(s.formName) + " pot " + std::to_string(c.pot + 1) + " v=" + std::to_string(c.v));
        EXPECT_EQ(clampPosition(s.pots[size_t(c.pot)].show(c.v)), c.p);
    }
}

// A module word as the preset holds it, and how its editor opens on it.
struct OpenCase {
    SpecFn spec;
    uint32_t word;
    std::vector<int> positions;       // per pot
    std::vector<std::string> texts;   // per display, as shown when the window opens
};

const OpenCase openCases[] = {
    {compSpec, 0x00000A00, {0, 83, 0, 100, 100}, {"1.0 : 1", "  0 dB", "  0 dB"}},
    {agcSpec, 0x050600D8, {50, 0, 16, 4}, {"  0 dB", "-40 dB", "0.5 dB/s", "6 dB"}},
    {expanderSpec, 0x0000F600, {0, 100, 0, 100, 100}, {"1 : 1.0", "  0 dB", "  0 dB"}},
    {limSpec, 0x00000600, {20, 17}, {"  0 dB", "  6 dB/s"}},
    {deesSpec, 0x001E0A0A, {20, 33, 33}, {"1.0", "2.0 : 1"}},
    {eqSpec, 0x014003E8, {50, 56, 59}, {"  0 dB", " 1000 Hz", "1.0"}},
    {subSpec, 0x00000032, {11}, {" 50 Hz"}},
    {delaySpec, 0x00000000, {0}, {"   0 ms"}},
    {reverbSpec, 0x0A000064, {100, 0, 0, 66}, {"100 %", "  0 %", "  0 %"}},
    {inputSpec, 0x00030064, {33, 52}, {" 18 dB", "  1 dB"}},
};

TEST(EditorMaps, OpeningOnStoredWord)
{
    for (const OpenCase& c : openCases) {
        const EditorSpec& s = c.spec();
        SCOPED_TRACE(s.formName);
        ASSERT_EQ(s.pots.size(), c.positions.size());
        ASSERT_EQ(s.displayDefaults.size(), c.texts.size());
        for (size_t i = 0; i < s.pots.size(); ++i) {
            EXPECT_EQ(clampPosition(s.shownPosition(int(i), c.word)), c.positions[i]) << "pot " << i + 1;
            const int d = s.pots[i].display;
            if (d >= 0) {
                EXPECT_EQ(s.textWhenShown(int(i), s.value(int(i), c.word)), c.texts[size_t(d)]) << "pot " << i + 1;
            }
        }
    }
}

struct WordCase {
    SpecFn spec;
    int pot;
    uint32_t before;
    int p;
    uint32_t after;
};

// A move changes only its field: the on bit and the other pots' bits stay.
const WordCase wordCases[] = {
    {compSpec, 1, 0x10000A00, 0, 0x10000ACE},
    {compSpec, 4, 0x00000A00, 0, 0x00380A00},
    {compSpec, 2, 0xFFFFFFFF, 0, 0xF83FFFFF},
    {expanderSpec, 0, 0x00000000, 0, 0x0000F600},
    {agcSpec, 3, 0x050600D8, 100, 0x051E00D8},
    {eqSpec, 0, 0x014003E8, 0, 0x015A03E8},
    {eqSpec, 1, 0x014003E8, 100, 0x01404E20},
    {inputSpec, 1, 0x10030000, 0, 0x1003F830},
    {reverbSpec, 3, 0x1A000064, 100, 0x1F000064},
};

TEST(EditorMaps, MoveKeepsOtherBits)
{
    for (const WordCase& c : wordCases) {
        const EditorSpec& s = c.spec();
        SCOPED_TRACE(std::string(s.formName) + " pot " + std::to_string(c.pot + 1));
        EXPECT_EQ(s.moved(c.pot, c.before, c.p), c.after);
    }
}

// show(move(p)) lands within one step (the widest run of positions sharing a
// value) of the positions that give the value: catches a swapped, reversed or
// mistyped mapping of any pot. The frequency table is only roughly logarithmic,
// hence a step rather than one position.
TEST(EditorMaps, ShowOfMoveLandsNearPosition)
{
    for (const EditorSpec* s : allEditorSpecs()) {
        for (size_t i = 0; i < s->pots.size(); ++i) {
            const PotSpec& pot = s->pots[i];
            int step = 1, run = 1;
            for (int p = PotMin + 1; p <= PotMax; ++p) {
                run = pot.move(p) == pot.move(p - 1) ? run + 1 : 1;
                step = std::max(step, run);
            }
            for (int p = PotMin; p <= PotMax; ++p) {
                const int v = pot.move(p);
                int first = p, last = p;
                while (first > PotMin && pot.move(first - 1) == v) --first;
                while (last < PotMax && pot.move(last + 1) == v) ++last;
                const int shown = clampPosition(pot.show(v));
                EXPECT_GE(shown, first - step) << s->formName << " pot " << i + 1 << " p=" << p;
                EXPECT_LE(shown, last + step) << s->formName << " pot " << i + 1 << " p=" << p;
                EXPECT_EQ(pot.field.get(pot.field.put(0, v)), v) << s->formName << " pot " << i + 1 << " p=" << p;
            }
        }
    }
}

TEST(EditorMaps, EqBandwidthOutsideCodesShowsDashes)
{
    const struct { int code; const char* text; } cases[] = {
        {0, "---"}, {2, "---"}, {3, "3.3"}, {10, "1.0"}, {20, "0.5"}, {21, "---"}, {31, "---"}, {-1, "---"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eqBandwidthText(c.code), c.text) << c.code;
}

TEST(EditorMaps, DeesserTextDiffersBetweenMoveAndShow)
{
    const EditorSpec& s = deesSpec();
    EXPECT_EQ(s.textWhenShown(1, 10), "2.0 : 1");
    EXPECT_EQ(s.textAfterMove(1, 11), "2.1 :1");
}

TEST(PotMath, KnobSpeedBelowOneCountsAsOne)
{
    EXPECT_EQ(knobSpeed(0), 1);
    EXPECT_EQ(knobSpeed(-5), 1);
    EXPECT_EQ(knobSpeed(1), 1);
    EXPECT_EQ(knobSpeed(16), 16);
}

TEST(PotMath, Frames)
{
    EXPECT_EQ(stripFrames(40, 40), 1);
    EXPECT_EQ(stripFrames(30, 40), 1);   // narrower than one frame: still one
    EXPECT_EQ(stripFrames(4040, 40), 101);
    EXPECT_EQ(frameIndex(100, 1), 0);
    EXPECT_EQ(frameIndex(37, 101), 37);
    EXPECT_EQ(frameIndex(99, 50), 48);
    EXPECT_EQ(frameIndex(100, 50), 49);
}

TEST(PotMath, GrabKeepsPotStill)
{
    // Press at x=10 with speed 4 on a pot at 30: no jump, then 4 px = 1 step.
    const int grab = grabOffset(10, 4, 30);
    EXPECT_EQ(pointerPosition(10, 4, grab), 30);
    EXPECT_EQ(pointerPosition(11, 4, grab), 30);
    EXPECT_EQ(pointerPosition(12, 4, grab), 31);
    EXPECT_EQ(pointerPosition(6, 4, grab), 29);
}

} // namespace
