// Value mappings of every pot of every editor against hand-worked values:
// both ends, the first step where the value changes, the display text, and
// the module defaults as a freshly reset preset holds them.
#include "modules/EditorDef.h"
#include "modules/EqFrequency.h"
#include "modules/PotMath.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qor::editors;

namespace {

using DefFn = const EditorDef& (*)();

struct MoveCase {
    DefFn def;
    // 0-based pot index, so the first pot is 0; trace messages print it plus one.
    int pot;   // 0-based
    int p;     // pot position
    int v;     // stored value
    const char* text;  // display text after the move, nullptr: no display
};

// Cases come in groups per pot: both ends of the range, and the last position before the value
// first changes next to the first position after it. For example, compressor pot 1 gives 10 at
// positions 0 and 1 and 11 at position 2.
const MoveCase moveCases[] = {
    // Compressor: ratio, threshold, gain, then two backwards pots without display.
    {compDef, 0, 0, 10, "1.0 : 1"},
    {compDef, 0, 1, 10, "1.0 : 1"},
    {compDef, 0, 2, 11, "1.1 : 1"},
    {compDef, 0, 100, 100, "10.0 : 1"},
    {compDef, 1, 0, -50, "-50 dB"},
    {compDef, 1, 1, -50, "-50 dB"},
    {compDef, 1, 2, -49, "-49 dB"},
    {compDef, 1, 100, 10, " 10 dB"},
    {compDef, 2, 0, 0, "  0 dB"},
    {compDef, 2, 4, 0, "  0 dB"},
    {compDef, 2, 5, 1, "  1 dB"},
    {compDef, 2, 100, 20, " 20 dB"},
    // Pot 4 steps 7..0 at positions 1, 15, 29, 43, 58, 72, 86.
    {compDef, 3, 0, 7, nullptr},  {compDef, 3, 1, 6, nullptr},  {compDef, 3, 14, 6, nullptr},
    {compDef, 3, 15, 5, nullptr}, {compDef, 3, 28, 5, nullptr}, {compDef, 3, 29, 4, nullptr},
    {compDef, 3, 42, 4, nullptr}, {compDef, 3, 43, 3, nullptr}, {compDef, 3, 57, 3, nullptr},
    {compDef, 3, 58, 2, nullptr}, {compDef, 3, 71, 2, nullptr}, {compDef, 3, 72, 1, nullptr},
    {compDef, 3, 85, 1, nullptr}, {compDef, 3, 86, 0, nullptr}, {compDef, 3, 100, 0, nullptr},
    {compDef, 4, 0, 7, nullptr},  {compDef, 4, 15, 5, nullptr}, {compDef, 4, 100, 0, nullptr},
    // Expander: ratio stored negative.
    {expanderDef, 0, 0, -10, "1 : 1.0"},
    {expanderDef, 0, 4, -10, "1 : 1.0"},
    {expanderDef, 0, 5, -11, "1 : 1.1"},
    {expanderDef, 0, 100, -30, "1 : 3.0"},
    {expanderDef, 1, 0, -60, "-60 dB"},
    {expanderDef, 1, 2, -59, "-59 dB"},
    {expanderDef, 1, 100, 0, "  0 dB"},
    {expanderDef, 2, 0, 0, "  0 dB"},
    {expanderDef, 2, 4, 0, "  0 dB"},
    {expanderDef, 2, 5, 1, "  1 dB"},
    {expanderDef, 2, 100, 20, " 20 dB"},
    {expanderDef, 3, 0, 7, nullptr},
    {expanderDef, 3, 85, 1, nullptr},
    {expanderDef, 3, 86, 0, nullptr},
    {expanderDef, 3, 100, 0, nullptr},
    {expanderDef, 4, 0, 7, nullptr},
    {expanderDef, 4, 1, 6, nullptr},
    {expanderDef, 4, 100, 0, nullptr},
    // AGC
    {agcDef, 0, 0, -20, "-20 dB"},
    {agcDef, 0, 2, -20, "-20 dB"},
    {agcDef, 0, 3, -19, "-19 dB"},
    {agcDef, 0, 100, 20, " 20 dB"},
    {agcDef, 1, 0, -40, "-40 dB"},
    {agcDef, 1, 4, -40, "-40 dB"},
    {agcDef, 1, 5, -39, "-39 dB"},
    {agcDef, 1, 100, -20, "-20 dB"},
    {agcDef, 2, 0, 3, "0.3 dB/s"},
    {agcDef, 2, 8, 3, "0.3 dB/s"},
    {agcDef, 2, 9, 4, "0.4 dB/s"},
    {agcDef, 2, 100, 15, "1.5 dB/s"},
    {agcDef, 3, 0, 5, "5 dB"},
    {agcDef, 3, 3, 5, "5 dB"},
    {agcDef, 3, 4, 6, "6 dB"},
    {agcDef, 3, 100, 30, "30 dB"},
    // De-esser: pot 2 loses the blank before the 1 after a move.
    {deesDef, 0, 0, 8, "0.8"},
    {deesDef, 0, 9, 8, "0.8"},
    {deesDef, 0, 10, 9, "0.9"},
    {deesDef, 0, 100, 18, "1.8"},
    {deesDef, 1, 0, 0, "1.0 :1"},
    {deesDef, 1, 3, 0, "1.0 :1"},
    {deesDef, 1, 4, 1, "1.1 :1"},
    {deesDef, 1, 37, 11, "2.1 :1"},
    {deesDef, 1, 100, 30, "4.0 :1"},
    {deesDef, 2, 0, 20, nullptr},
    {deesDef, 2, 3, 20, nullptr},
    {deesDef, 2, 4, 21, nullptr},
    {deesDef, 2, 100, 50, nullptr},
    // Limiter
    {limDef, 0, 0, -5, " -5 dB"},
    {limDef, 0, 3, -5, " -5 dB"},
    {limDef, 0, 4, -4, " -4 dB"},
    {limDef, 0, 100, 20, " 20 dB"},
    {limDef, 1, 0, 3, "  3 dB/s"},
    {limDef, 1, 5, 3, "  3 dB/s"},
    {limDef, 1, 6, 4, "  4 dB/s"},
    {limDef, 1, 100, 20, " 20 dB/s"},
    // Equaliser: gain, frequency table, bandwidth running backwards.
    {eqDef, 0, 0, -12, "-12 dB"},
    {eqDef, 0, 4, -12, "-12 dB"},
    {eqDef, 0, 5, -11, "-11 dB"},
    {eqDef, 0, 50, 0, "  0 dB"},
    {eqDef, 0, 100, 12, " 12 dB"},
    {eqDef, 1, 0, 22, "   22 Hz"},
    {eqDef, 1, 1, 22, "   22 Hz"},
    {eqDef, 1, 2, 25, "   25 Hz"},
    {eqDef, 1, 56, 1000, " 1000 Hz"},
    {eqDef, 1, 100, 20000, "20000 Hz"},
    {eqDef, 2, 0, 20, "0.5"},
    {eqDef, 2, 1, 19, "0.5"},
    {eqDef, 2, 6, 18, "0.6"},
    {eqDef, 2, 59, 9, "1.1"},
    {eqDef, 2, 100, 3, "3.3"},
    // Sub, delay
    {subDef, 0, 0, 30, " 30 Hz"},
    {subDef, 0, 1, 31, " 31 Hz"},
    {subDef, 0, 100, 200, "200 Hz"},
    {delayDef, 0, 0, 0, "   0 ms"},
    {delayDef, 0, 1, 10, "   1 ms"},
    {delayDef, 0, 100, 1000, " 100 ms"},
    // Reverb: "%3d %" ends in a literal percent sign.
    {reverbDef, 0, 0, 50, " 50 %"},
    {reverbDef, 0, 1, 50, " 50 %"},
    {reverbDef, 0, 2, 51, " 51 %"},
    {reverbDef, 0, 100, 100, "100 %"},
    {reverbDef, 1, 0, 0, "  0 %"},
    {reverbDef, 1, 1, 1, "  1 %"},
    {reverbDef, 1, 100, 100, "100 %"},
    {reverbDef, 2, 0, 0, "  0 %"},
    {reverbDef, 2, 1, 1, "  1 %"},
    {reverbDef, 2, 100, 100, "100 %"},
    {reverbDef, 3, 0, 0, nullptr},
    {reverbDef, 3, 6, 0, nullptr},
    {reverbDef, 3, 7, 1, nullptr},
    {reverbDef, 3, 100, 15, nullptr},
    // Input: gain in 6 dB steps, level in hundredths of a dB.
    {inputDef, 0, 0, 0, "  0 dB"},
    {inputDef, 0, 11, 0, "  0 dB"},
    {inputDef, 0, 12, 1, "  6 dB"},
    {inputDef, 0, 100, 9, " 54 dB"},
    {inputDef, 1, 0, -2000, "-20 dB"},
    {inputDef, 1, 2, -2000, "-20 dB"},
    {inputDef, 1, 3, -1900, "-19 dB"},
    {inputDef, 1, 50, 0, "  0 dB"},
    {inputDef, 1, 100, 2000, " 20 dB"},
};

TEST(EditorMaps, MoveStoresValueAndDisplayText)
{
    for (const MoveCase& c : moveCases) {
        const EditorDef& s = c.def();
        SCOPED_TRACE(std::string(s.formName) + " pot " + std::to_string(c.pot + 1) + " p=" + std::to_string(c.p));
        const PotDef& pot = s.pots[size_t(c.pot)];
        // pot.move maps a position to the stored value. moved writes that value into an all-zero
        // word and value reads it back, which checks the pot's bit field width and sign along with
        // the mapping.
        EXPECT_EQ(pot.move(c.p), c.v);
        // The value survives a trip through its bit field.
        EXPECT_EQ(s.value(c.pot, s.moved(c.pot, 0, c.p)), c.v);
        if (c.text) {
            // A non-null text requires the pot to have a display (index 0 or more). A null text
            // requires it to have none (-1).
            ASSERT_GE(pot.display, 0);
            EXPECT_EQ(s.textAfterMove(c.pot, c.v), c.text);
        } else {
            EXPECT_EQ(pot.display, -1);
        }
    }
}

struct ShowCase {
    DefFn def;
    int pot;
    int v;
    int p;  // position shown, after the pot's clamp
};

// show maps a stored value back to a pot position, and clampPosition then brings it into the pot's
// range. Values off the range end up at one of the ends, such as equaliser frequency 0 at position
// 0.
const ShowCase showCases[] = {
    {compDef, 0, 10, 0},      {compDef, 0, 55, 50},     {compDef, 0, 100, 100},
    {compDef, 1, -50, 0},     {compDef, 1, 0, 83},      {compDef, 1, 10, 100},
    {compDef, 2, 0, 0},       {compDef, 2, 1, 5},       {compDef, 2, 20, 100},
    {compDef, 3, 7, 0},       {compDef, 3, 3, 57},      {compDef, 3, 0, 100},
    {compDef, 4, 7, 0},       {compDef, 4, 0, 100},
    {expanderDef, 0, -10, 0}, {expanderDef, 0, -11, 5}, {expanderDef, 0, -30, 100},
    {expanderDef, 1, -60, 0}, {expanderDef, 1, -59, 1}, {expanderDef, 1, 0, 100},
    {expanderDef, 2, 0, 0},   {expanderDef, 2, 1, 5},   {expanderDef, 2, 20, 100},
    {expanderDef, 3, 7, 0},   {expanderDef, 3, 6, 14},  {expanderDef, 3, 0, 100},
    {expanderDef, 4, 7, 0},   {expanderDef, 4, 1, 85},  {expanderDef, 4, 0, 100},
    {agcDef, 0, -20, 0},      {agcDef, 0, -19, 2},      {agcDef, 0, 0, 50},      {agcDef, 0, 20, 100},
    {agcDef, 1, -40, 0},      {agcDef, 1, -39, 5},      {agcDef, 1, -20, 100},
    {agcDef, 2, 3, 0},        {agcDef, 2, 4, 8},        {agcDef, 2, 5, 16},      {agcDef, 2, 15, 100},
    {agcDef, 3, 5, 0},        {agcDef, 3, 6, 4},        {agcDef, 3, 30, 100},
    {deesDef, 0, 8, 0},       {deesDef, 0, 9, 10},      {deesDef, 0, 18, 100},
    // Below the range the unsigned division lands past the right end.
    {deesDef, 0, 7, 100},     {deesDef, 0, 0, 100},
    {deesDef, 1, 0, 0},       {deesDef, 1, 10, 33},     {deesDef, 1, 30, 100},
    {deesDef, 2, 20, 0},      {deesDef, 2, 21, 3},      {deesDef, 2, 50, 100},   {deesDef, 2, 19, 100},
    {limDef, 0, -5, 0},       {limDef, 0, 0, 20},       {limDef, 0, 20, 100},
    {limDef, 1, 3, 0},        {limDef, 1, 6, 17},       {limDef, 1, 20, 100},
    {eqDef, 0, -12, 0},       {eqDef, 0, 0, 50},        {eqDef, 0, 12, 100},
    {eqDef, 1, 22, 0},        {eqDef, 1, 25, 1},        {eqDef, 1, 1000, 56},    {eqDef, 1, 20000, 100},
    {eqDef, 1, 0, 0},
    {eqDef, 2, 20, 0},        {eqDef, 2, 10, 59},       {eqDef, 2, 3, 100},
    {subDef, 0, 30, 0},       {subDef, 0, 50, 11},      {subDef, 0, 200, 100},
    {delayDef, 0, 0, 0},      {delayDef, 0, 15, 1},     {delayDef, 0, 1000, 100},
    {reverbDef, 0, 50, 0},    {reverbDef, 0, 51, 2},    {reverbDef, 0, 100, 100},
    {reverbDef, 1, 37, 37},   {reverbDef, 2, 100, 100},
    {reverbDef, 3, 0, 0},     {reverbDef, 3, 1, 6},     {reverbDef, 3, 10, 66},  {reverbDef, 3, 15, 100},
    {inputDef, 0, 0, 0},      {inputDef, 0, 1, 11},     {inputDef, 0, 9, 100},
    {inputDef, 1, -2000, 0},  {inputDef, 1, -1900, 2},  {inputDef, 1, 0, 50},    {inputDef, 1, 2000, 100},
};

TEST(EditorMaps, ShowPlacesPot)
{
    for (const ShowCase& c : showCases) {
        const EditorDef& s = c.def();
        SCOPED_TRACE(std::string(s.formName) + " pot " + std::to_string(c.pot + 1) + " v=" + std::to_string(c.v));
        EXPECT_EQ(clampPosition(s.pots[size_t(c.pot)].show(c.v)), c.p);
    }
}

// A module word as the preset holds it, and how its editor opens on it.
struct OpenCase {
    DefFn def;
    uint32_t word;
    std::vector<int> positions;       // per pot
    std::vector<std::string> texts;   // per display, as shown when the window opens
};

const OpenCase openCases[] = {
    {compDef, 0x00000A00, {0, 83, 0, 100, 100}, {"1.0 : 1", "  0 dB", "  0 dB"}},
    {agcDef, 0x050600D8, {50, 0, 16, 4}, {"  0 dB", "-40 dB", "0.5 dB/s", "6 dB"}},
    {expanderDef, 0x0000F600, {0, 100, 0, 100, 100}, {"1 : 1.0", "  0 dB", "  0 dB"}},
    {limDef, 0x00000600, {20, 17}, {"  0 dB", "  6 dB/s"}},
    {deesDef, 0x001E0A0A, {20, 33, 33}, {"1.0", "2.0 : 1"}},
    {eqDef, 0x014003E8, {50, 56, 59}, {"  0 dB", " 1000 Hz", "1.0"}},
    {subDef, 0x00000032, {11}, {" 50 Hz"}},
    {delayDef, 0x00000000, {0}, {"   0 ms"}},
    {reverbDef, 0x0A000064, {100, 0, 0, 66}, {"100 %", "  0 %", "  0 %"}},
    {inputDef, 0x00030064, {33, 52}, {" 18 dB", "  1 dB"}},
};

TEST(EditorMaps, OpeningOnStoredWord)
{
    for (const OpenCase& c : openCases) {
        const EditorDef& s = c.def();
        SCOPED_TRACE(s.formName);
        // positions has one entry per pot, while texts has one per display. Display texts are
        // looked up by the pot's display index, not by the pot index.
        ASSERT_EQ(s.pots.size(), c.positions.size());
        ASSERT_EQ(s.displayDefaults.size(), c.texts.size());
        for (size_t i = 0; i < s.pots.size(); ++i) {
            EXPECT_EQ(clampPosition(s.shownPosition(int(i), c.word)), c.positions[i]) << "pot " << i + 1;
            const int d = s.pots[i].display;
            if (d >= 0) {
                // The text is the one shown when the window opens (textWhenShown), which can
                // differ from the text shown after a move, as the de-esser ratio does.
                EXPECT_EQ(s.textWhenShown(int(i), s.value(int(i), c.word)), c.texts[size_t(d)]) << "pot " << i + 1;
            }
        }
    }
}

struct WordCase {
    DefFn def;
    int pot;
    uint32_t before;
    int p;
    uint32_t after;
};

// A move changes only its field: the on bit and the other pots' bits stay.
const WordCase wordCases[] = {
    {compDef, 1, 0x10000A00, 0, 0x10000ACE},
    {compDef, 4, 0x00000A00, 0, 0x00380A00},
    {compDef, 2, 0xFFFFFFFF, 0, 0xF83FFFFF},
    {expanderDef, 0, 0x00000000, 0, 0x0000F600},
    {agcDef, 3, 0x050600D8, 100, 0x051E00D8},
    {eqDef, 0, 0x014003E8, 0, 0x015A03E8},
    {eqDef, 1, 0x014003E8, 100, 0x01404E20},
    {inputDef, 1, 0x10030000, 0, 0x1003F830},
    {reverbDef, 3, 0x1A000064, 100, 0x1F000064},
};

TEST(EditorMaps, MoveKeepsOtherBits)
{
    for (const WordCase& c : wordCases) {
        const EditorDef& s = c.def();
        SCOPED_TRACE(std::string(s.formName) + " pot " + std::to_string(c.pot + 1));
        // moved must change only the bits of its own field. Starting from an all-ones word, for
        // example, every bit outside the gain field must come back set.
        EXPECT_EQ(s.moved(c.pot, c.before, c.p), c.after);
    }
}

// show(move(p)) lands within one step (the widest run of positions sharing a
// value) of the positions that give the value: catches a swapped, reversed or
// mistyped mapping of any pot. The frequency table is only roughly logarithmic,
// hence a step rather than one position.
TEST(EditorMaps, ShowOfMoveLandsNearPosition)
{
    for (const EditorDef* s : allEditorDefs()) {
        for (size_t i = 0; i < s->pots.size(); ++i) {
            const PotDef& pot = s->pots[i];
            // step is the longest run of neighbouring positions that share one value, taken over
            // the whole range. For compressor pot 4, positions 86 to 100 all give 0, so its step
            // is at least 15.
            int step = 1, run = 1;
            for (int p = PotMin + 1; p <= PotMax; ++p) {
                run = pot.move(p) == pot.move(p - 1) ? run + 1 : 1;
                step = std::max(step, run);
            }
            for (int p = PotMin; p <= PotMax; ++p) {
                const int v = pot.move(p);
                // first and last bound the run of positions around p that give the same value v.
                // The position shown for v may lie up to step positions outside that run.
                int first = p, last = p;
                while (first > PotMin && pot.move(first - 1) == v) --first;
                while (last < PotMax && pot.move(last + 1) == v) ++last;
                const int shown = clampPosition(pot.show(v));
                EXPECT_GE(shown, first - step) << s->formName << " pot " << i + 1 << " p=" << p;
                EXPECT_LE(shown, last + step) << s->formName << " pot " << i + 1 << " p=" << p;
                // Every value a move can produce must survive being put into an empty word and
                // read back from its field.
                EXPECT_EQ(pot.field.get(pot.field.put(0, v)), v) << s->formName << " pot " << i + 1 << " p=" << p;
            }
        }
    }
}

TEST(EditorMaps, EqBandwidthOutsideCodesShowsDashes)
{
    // Codes 3 to 20 have a bandwidth text, 3 giving 3.3 and 20 giving 0.5. Codes outside that
    // range, including 0 and negative ones, show three dashes.
    const struct { int code; const char* text; } cases[] = {
        {0, "---"}, {2, "---"}, {3, "3.3"}, {10, "1.0"}, {20, "0.5"}, {21, "---"}, {31, "---"}, {-1, "---"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eqBandwidthText(c.code), c.text) << c.code;
}

TEST(EditorMaps, DeesserTextDiffersBetweenMoveAndShow)
{
    const EditorDef& s = deesDef();
    // For the same pot the two texts differ in layout: "2.0 : 1" when the window opens and "2.1
    // :1" after a move.
    EXPECT_EQ(s.textWhenShown(1, 10), "2.0 : 1");
    EXPECT_EQ(s.textAfterMove(1, 11), "2.1 :1");
}

TEST(PotMath, KnobSpeedBelowOneCountsAsOne)
{
    // Zero and negative speeds count as 1, while speeds of 1 and above are kept as given.
    EXPECT_EQ(knobSpeed(0), 1);
    EXPECT_EQ(knobSpeed(-5), 1);
    EXPECT_EQ(knobSpeed(1), 1);
    EXPECT_EQ(knobSpeed(16), 16);
}

TEST(PotMath, Frames)
{
    // The expected frame counts are a strip as wide as one frame gives 1, a narrower strip still
    // gives 1, and 4040 pixels of 40-pixel frames give 101.
    EXPECT_EQ(stripFrames(40, 40), 1);
    EXPECT_EQ(stripFrames(30, 40), 1);   // narrower than one frame: still one
    EXPECT_EQ(stripFrames(4040, 40), 101);
    // With one frame every position shows frame 0. With 101 frames positions map one to one (37 to
    // 37). With 50 frames, position 99 shows frame 48 and 100 shows frame 49.
    EXPECT_EQ(frameIndex(100, 1), 0);
    EXPECT_EQ(frameIndex(37, 101), 37);
    EXPECT_EQ(frameIndex(99, 50), 48);
    EXPECT_EQ(frameIndex(100, 50), 49);
}

TEST(PotMath, GrabKeepsPotStill)
{
    // Press at x=10 with speed 4 on a pot at 30: no jump, then 4 px = 1 step.
    const int grab = grabOffset(10, 4, 30);
    // Right after the press the pointer maps to the pot's own position 30. Moving 2 px right, half
    // of the 4 px step, reaches 31; moving 4 px left reaches 29.
    EXPECT_EQ(pointerPosition(10, 4, grab), 30);
    EXPECT_EQ(pointerPosition(11, 4, grab), 30);
    EXPECT_EQ(pointerPosition(12, 4, grab), 31);
    EXPECT_EQ(pointerPosition(6, 4, grab), 29);
}

} // namespace
