// The dynamics editors: automatic gain control, compressor, de-esser,
// expander and limiter. All divisions truncate toward zero, as the unit's
// own front panel works them out.
#include "modules/DisplayFormat.h"
#include "modules/EditorDef.h"

#include <cstdint>

namespace qor::editors {

namespace {

// %3d pads to three characters, so 5 reads "  5 dB" and -20 reads "-20 dB".
std::string dB(int v) { return format("%3d dB", v); }
// The value is in tenths: 40 reads "4.0 : 1".
std::string ratioTo1(int v) { return format("%1.1f : 1", v * 0.1); }
// The release and attack pots run backwards: 7 at the left end, 0 at the right.
int backwards7Move(int p) { return (100 - p) * 7 / 100; }
// Value 3 shows at (7-3)*100/7 = 57, and moving to 57 gives (100-57)*7/100 = 3 again. Value 7
// shows at position 0 and value 0 at 100.
int backwards7Show(int v) { return (7 - v) * 100 / 7; }
// Position 57 stores 57*20/100 = 11 dB, which shows back at 55. Truncation loses up to four
// positions.
int range20Move(int p) { return p * 20 / 100; }
int range20Show(int v) { return v * 100 / 20; }

const char* const CloseDefault = "276,7,293,24";
const char* const OnOffDefault = "20,12,48,37";

} // namespace

// Word 7, block 26. Ratio runs from 10 to 100 tenths in bits 8 to 15, threshold from -50 to 10 dB
// signed in bits 0 to 7, and gain from 0 to 20 dB in bits 22 to 26. Position 50 stores ratio 55
// ("5.5 : 1"), shown back at (5500-1000)/90 = 50.
const EditorDef& compDef()
{
    // Built once, on the first call. Attack (bits 16 to 18) and release (bits 19 to 21) have no
    // display and no text.
    static const EditorDef s{
        "TCompForm", "CompForm", "comp0.bmp", "comp1.bmp", 7, 26, 0, {}, CloseDefault, OnOffDefault, {},
        {
            {"ratio", "Ratio", "21,53", {8, 8, false}, [](int p) { return p * 90 / 100 + 10; },
             [](int v) { return (v * 100 - 1000) / 90; }, 0, ratioTo1},
            {"threshold", "Threshold", "21,108", {0, 8, true}, [](int p) { return p * 60 / 100 - 50; },
             [](int v) { return (v * 100 + 5000) / 60; }, 1, dB},
            {"gain", "Gain", "21,160", {22, 5, false}, range20Move, range20Show, 2, dB},
            {"attack", "Attack", "226,75", {16, 3, false}, backwards7Move, backwards7Show},
            {"release", "Release", "226,152", {19, 3, false}, backwards7Move, backwards7Show},
        },
        {"90,71,158,88", "90,123,158,142", "90,175,160,194"}};
    return s;
}

// Ratio runs from -10 to -30 in signed bits 8 to 15, threshold from -60 to 0 dB. Position 50
// stores -(10+10) = -20, which reads "1 : 2.0"; show gives (2000-1000)/20 = 50.
const EditorDef& expanderDef()
{
    // The ratio is stored negative: 1 : 1.0 is -10, 1 : 3.0 is -30.
    static const EditorDef s{
        "TExpanderForm", "ExpanderForm", "exp0.bmp", "exp1.bmp", 6, 26, 0, {}, CloseDefault, OnOffDefault, {},
        {
            {"ratio", "Ratio", "21,53", {8, 8, true}, [](int p) { return -(p * 20 / 100 + 10); },
             [](int v) { return (-v * 100 - 1000) / 20; }, 0,
             [](int v) { return format("1 : %1.1f", -v * 0.1); }},
            {"threshold", "Threshold", "21,108", {0, 8, true}, [](int p) { return p * 60 / 100 - 60; },
             [](int v) { return (v * 100 + 6000) / 60; }, 1, dB},
            {"range", "Range", "21,160", {22, 5, false}, range20Move, range20Show, 2, dB},
            {"attack", "Attack", "226,75", {16, 3, false}, backwards7Move, backwards7Show},
            {"release", "Release", "226,152", {19, 3, false}, backwards7Move, backwards7Show},
        },
        {"90,71,158,88", "90,123,158,142", "90,175,160,194"}};
    return s;
}

// Level runs from -20 to 20 dB and threshold from -40 to -20 dB in signed bytes, speed from 3 to
// 15 tenths of a dB/s in bits 24 to 27, and range from 5 to 30 dB. Level position 51 stores
// 2040/100-20 = 0 dB, and the snap redraws the pot at (0+2000)/40 = 50.
const EditorDef& agcDef()
{
    // Pots 1 and 2 snap to the grid of their coarse values after each move.
    static const EditorDef s{
        "TAGCForm", "AGCForm", "agc0.bmp", "agc1.bmp", 5, 28, 0, {}, CloseDefault, OnOffDefault, {},
        {
            {"level", "Level", "19,77", {8, 8, true}, [](int p) { return p * 40 / 100 - 20; },
             [](int v) { return (v * 100 + 2000) / 40; }, 0, dB, nullptr, true},
            {"threshold", "Threshold", "19,149", {0, 8, true}, [](int p) { return p * 20 / 100 - 40; },
             [](int v) { return (v * 100 + 4000) / 20; }, 1, dB, nullptr, true},
            {"speed", "Speed", "171,149", {24, 4, false}, [](int p) { return p * 12 / 100 + 3; },
             [](int v) { return (v * 100 - 300) / 12; }, 2,
             [](int v) { return format("%1.1f dB/s", v * 0.1); }},
            {"range", "Range", "171,149", {16, 8, true}, [](int p) { return p * 25 / 100 + 5; },
             [](int v) { return (v * 100 - 500) / 25; }, 3, [](int v) { return format("%d dB", v); }},
        },
        {"77,94,128,110", "77,166,128,181", "235,165,283,181", "235,165,283,181"}};
    return s;
}

// Threshold runs from 8 to 18 and shows in tenths; ratio from 0 to 30 reads 1.0 to 4.0 : 1;
// frequency from 20 to 50 has no display. Position 50 stores ratio 15, which reads "2.5 :1" after
// a move but "2.5 : 1" when the window is shown.
const EditorDef& deesDef()
{
    // The show mappings divide as unsigned numbers: a value below the range
    // (never stored by this editor) shows the pot at its right end.
    static const EditorDef s{
        "TDeesForm", "DeesForm", "dees0.bmp", "dees1.bmp", 8, 27, 0, {}, CloseDefault, OnOffDefault, {},
        {
            {"threshold", "Threshold", "19,77", {8, 8, false}, [](int p) { return p * 10 / 100 + 8; },
             [](int v) { return int(uint32_t(v - 8) * 100u / 10u); }, 0,
             [](int v) { return format("%1.1f", v * 0.1); }},
            {"ratio", "Ratio", "19,149", {0, 8, false}, [](int p) { return p * 30 / 100; }, [](int v) { return v * 100 / 30; }, 1,
             [](int v) { return format("%1.1f :1", v * 0.1 + 1); },
             [](int v) { return format("%1.1f : 1", v * 0.1 + 1); }},
            {"frequency", "Frequency", "171,149", {16, 8, false}, [](int p) { return p * 30 / 100 + 20; },
             [](int v) { return int(uint32_t(v - 20) * 100u / 30u); }},
        },
        {"77,94,128,110", "77,166,128,181"}};
    return s;
}

// Word 19, block 20; slotAdd 3 is added to the clicked slot in every command. Threshold runs from
// -5 to 20 dB signed and release from 3 to 20 dB/s. Threshold position 100 stores 25-5 = 20 and
// shows back at 2500/25 = 100.
const EditorDef& limDef()
{
    static const EditorDef s{
        "TLimForm", "LimForm", "lim0.bmp", "lim1.bmp", 19, 20, 3, {}, CloseDefault, OnOffDefault, {},
        {
            {"threshold", "Threshold", "171,110", {0, 8, true}, [](int p) { return p * 25 / 100 - 5; },
             [](int v) { return (v * 100 + 500) / 25; }, 0, dB},
            {"release", "Release", "171,110", {8, 8, false}, [](int p) { return p * 17 / 100 + 3; },
             [](int v) { return (v * 100 - 300) / 17; }, 1, [](int v) { return format("%3d dB/s", v); }},
        },
        {"42,112,115,124", "42,112,115,124"}};
    return s;
}

} // namespace qor::editors
