// The equaliser band, sub (low cut), delay, reverb and input editors.
#include "modules/DisplayFormat.h"
#include "modules/EditorDef.h"
#include "modules/EqFrequency.h"

namespace qor::editors {

namespace {

std::string dB(int v) { return format("%3d dB", v); }
std::string percent(int v) { return format("%3d %%", v); }
int same(int v) { return v; }

const char* const CloseDefault = "276,7,293,24";
const char* const OnOffDefault = "20,12,48,37";

} // namespace

std::string eqBandwidthText(int code)
{
    if (code < 3 || code > 20)
        return "---";  // foreign data; code 0 would divide by zero
    return format("%1.1f", 10.0 / code);
}

const EditorDef& eqDef()
{
    // One window for the four bands; wordIndex is band 1's, the window picks the band's word.
    static const EditorDef s{
        "TEQForm", "EQForm", "eq0.bmp", "eq1.bmp", 1, 25, 0,
        {{"mask_1", "121,13,180,26"}, {"mask_2", "121,13,132,26"}},
        CloseDefault, OnOffDefault,
        {{"bell_position", "9,57,37,82"}, {"shhi_position", "9,108,37,135"}, {"shlo_position", "9,160,37,186"}},
        {
            {"gain", "Gain", "171,42", {15, 6, true}, [](int p) { return p * 24 / 100 - 12; },
             [](int v) { return (v * 100 + 1200) / 24; }, 0, dB},
            {"frequency", "Frequency", "171,96", {0, 15, false}, eqFrequencyFromPot, eqPotFromFrequency, 1,
             [](int v) { return format("%5d Hz", v); }},
            // Bandwidth runs backwards: code 20 (0.5) at the left end, 3 (3.3) at the right.
            {"bandwidth", "Bandwidth", "171,153", {21, 5, false}, [](int p) { return (100 - p) * 17 / 100 + 3; },
             [](int v) { return 100 - (v * 100 - 300) / 17; }, 2, eqBandwidthText, nullptr, false,
             // The shelves have no bandwidth: the window disables the pot and shows dashes.
             [](uint32_t w) { return EqTypeField.get(w) != EqBell; }},
        },
        {"233,58,283,74", "233,112,283,129", "233,169,283,189"},
        {{"type", "Type", EqTypeField, {{EqBell, "bell"}, {EqHighShelf, "high shelf"}, {EqLowShelf, "low shelf"}}}}};
    return s;
}

const EditorDef& subDef()
{
    static const EditorDef s{
        "TSubForm", "SubForm", "sub0.bmp", "sub1.bmp", 0, 31, 0, {}, CloseDefault, OnOffDefault, {},
        {
            {"frequency", "Frequency", "171,110", {0, 16, false}, [](int p) { return p * 170 / 100 + 30; },
             [](int v) { return (v * 100 - 3000) / 170; }, 0, [](int v) { return format("%3d Hz", v); }},
        },
        {"42,112,115,124"}};
    return s;
}

const EditorDef& delayDef()
{
    // Stored in tenths of a millisecond, set in whole milliseconds: 0 to 100 ms.
    static const EditorDef s{
        "TDelayForm", "DelayForm", "delay0.bmp", "delay1.bmp", 10, 32, 3, {}, CloseDefault, OnOffDefault, {},
        {
            {"time", "Time", "171,110", {0, 16, false}, [](int p) { return p * 1000 / 100; },
             [](int v) { return v * 100 / 1000; }, 0, [](int v) { return format("%4d ms", v / 10); }},
        },
        {"42,112,115,124"}};
    return s;
}

const EditorDef& reverbDef()
{
    static const EditorDef s{
        "TReverbForm", "ReverbForm", "reverb0.bmp", "reverb1.bmp", 11, 29, 3, {}, CloseDefault, OnOffDefault, {},
        {
            {"decay", "Decay", "21,53", {0, 8, false}, [](int p) { return p / 2 + 50; }, [](int v) { return (v * 100 - 5000) / 50; },
             0, percent},
            {"damping", "Damping", "21,108", {8, 8, false}, same, same, 1, percent},
            {"level", "Level", "21,160", {16, 8, false}, same, same, 2, percent},
            {"tone", "Tone", "223,76", {24, 4, false}, [](int p) { return p * 15 / 100; }, [](int v) { return v * 100 / 15; }},
        },
        {"90,71,158,88", "90,123,158,142", "90,175,160,194"}};
    return s;
}

const EditorDef& inputDef()
{
    // No on/off switch: bit 28 of the input word is phantom power, on its own button.
    static const EditorDef s{
        "TInputForm", "InputForm", "in0.bmp", "in1.bmp", InputWordIndex, -1, 0, {}, CloseDefault, nullptr,
        {{"mic1_position", "12,44,39,69"},
         {"mic2_position", "12,83,39,108"},
         {"digl_position", "12,122,39,149"},
         {"digr_position", "12,162,39,187"},
         {"phantom_position", "145,45,174,72"}},
        {
            // Gain in 6 dB steps, 0..54 dB.
            {"gain", "Gain", "153,90", {16, 4, false}, [](int p) { return p * 9 / 100; }, [](int v) { return v * 100 / 9; }, 0,
             [](int v) { return dB(v * 6); }, nullptr, false,
             // A digital source has no preamplifier: the window disables the pot and shows dashes.
             [](uint32_t w) { return InputSourceField.get(w) == 2 || InputSourceField.get(w) == 3; }},
            // Level in hundredths of a dB, set in whole dB: -20..20 dB.
            {"level", "Level", "153,148", {0, 16, true}, [](int p) { return (p * 40 / 100) * 100 - 2000; },
             [](int v) { return (v * 100 + 200000) / 4000; }, 1, [](int v) { return dB(v / 100); }},
        },
        {"215,105,267,125", "215,162,265,181"},
        {{"source", "Source", InputSourceField, {{0, "mic 1"}, {1, "mic 2"}, {2, "digital left"}, {3, "digital right"}}}},
        "phantom", "Phantom"};
    return s;
}

std::vector<const EditorDef*> allEditorDefs()
{
    return {&agcDef(), &compDef(), &deesDef(), &expanderDef(), &limDef(),
            &eqDef(),  &subDef(),  &delayDef(), &reverbDef(),  &inputDef()};
}

} // namespace qor::editors
