// Each module editor as data: its skin section with the keys' defaults, the
// word it edits, where the word is sent, and per pot the bit field, the
// mapping from pot position to value ("move") and back ("show") and the
// display text. The windows (EditorForm) run every editor from this.
#pragma once

#include "modules/BitField.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::editors {

using MoveFn = int (*)(int p);               // pot position 0..100 -> field value
using ShowFn = int (*)(int v);               // field value -> pot position (clamped by the pot)
using TextFn = std::string (*)(int v);       // field value -> display text

// Word index of the input word (moduleWord indices are 0..19).
inline constexpr int InputWordIndex = 20;

struct PotDef {
    const char* key;              // short stable name, "ratio" (documents, qorctl)
    const char* caption;          // "Ratio"
    const char* positionDefault;  // "x,y" of key potN_position
    BitField field;
    MoveFn move;
    ShowFn show;
    int display = -1;             // 0-based display written by this pot, -1: none
    TextFn text = nullptr;        // text after a move
    TextFn shownText = nullptr;   // text when the window is shown; nullptr: same as text
    bool snap = false;            // redraw at show(move(p)) after a move
    // The display shows "---" instead of the value while this holds for the word
    // (a pot the window disables); nullptr: never.
    bool (*blankedIn)(uint32_t word) = nullptr;
};

// A group of buttons that store one value in a field (equaliser type, input source).
struct ChoiceDef {
    const char* key;
    const char* caption;
    BitField field;
    std::vector<std::pair<int, const char*>> names;  // value -> name, in button order
};

// A clickable rectangle of the window besides the close button and pots.
struct RectKey {
    const char* key;
    const char* rectDefault;
};

struct EditorDef {
    const char* formName;     // window class, "TCompForm"
    const char* section;      // skin section, "CompForm"
    const char* bmpUnselect;  // default bitmap names
    const char* bmpSelect;
    int wordIndex;            // moduleWord index, or InputWordIndex
    int block;                // ModuleParam block; -1: the word goes with InputSet
    int slotAdd;              // added to the slot clicked in every command
    std::vector<RectKey> rectsBefore;  // created before the close button (equaliser masks)
    const char* closeDefault;
    const char* onoffDefault;          // nullptr: no on/off switch (input)
    std::vector<RectKey> buttons;      // created after the on/off switch (type, source buttons)
    std::vector<PotDef> pots;
    std::vector<const char*> displayDefaults;  // "x1,y1,x2,y2" of dispN_position
    std::vector<ChoiceDef> choices = {};       // button groups that store a value
    const char* onKey = "on";                  // name of bit 28: "on", or "phantom" for the input
    const char* onCaption = "On";

    // Field value of a pot in word, and the position the window shows it at.
    int value(int pot, uint32_t word) const { return pots[size_t(pot)].field.get(word); }
    int shownPosition(int pot, uint32_t word) const { return pots[size_t(pot)].show(value(pot, word)); }
    // The word after pot was moved to position p (other bits kept).
    uint32_t moved(int pot, uint32_t word, int p) const
    {
        const PotDef& s = pots[size_t(pot)];
        return s.field.put(word, s.move(p));
    }
    std::string textAfterMove(int pot, int v) const { return pots[size_t(pot)].text(v); }
    std::string textWhenShown(int pot, int v) const
    {
        const PotDef& s = pots[size_t(pot)];
        return s.shownText ? s.shownText(v) : s.text(v);
    }
};

const EditorDef& agcDef();
const EditorDef& compDef();
const EditorDef& deesDef();
const EditorDef& expanderDef();
const EditorDef& limDef();
const EditorDef& eqDef();
const EditorDef& subDef();
const EditorDef& delayDef();
const EditorDef& reverbDef();
const EditorDef& inputDef();

// All ten, in the order above.
std::vector<const EditorDef*> allEditorDefs();

// Equaliser band word fields besides the pots.
inline constexpr BitField EqTypeField{26, 2, false};  // 0 bell, 2 high shelf, 3 low shelf
enum EqType { EqBell = 0, EqHighShelf = 2, EqLowShelf = 3 };
// Input word fields besides the pots.
inline constexpr BitField InputSourceField{20, 4, false};  // 0 mic 1, 1 mic 2, 2 digital left, 3 digital right
inline constexpr BitField InputGainField{16, 4, false};

// The equaliser's bandwidth text: "%1.1f" of 10.0 / code; "---" for a code
// outside 3..20, which this editor never stores.
std::string eqBandwidthText(int code);

} // namespace qor::editors
