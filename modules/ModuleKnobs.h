// Every knob of every module kind, told the way its editor shows it: the on/off
// switch, the pots and the button groups, each with its key, caption, bit field
// and display text. Used where a preset is shown or written without a window.
#pragma once

#include "modules/EditorDef.h"
#include "modules/ModuleKinds.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::modules {

enum class KnobType { Switch, Pot, Choice };

struct Knob {
    const char* key;
    const char* caption;
    KnobType type;
    editors::BitField field;
    const editors::PotDef* pot = nullptr;        // Pot
    const editors::ChoiceDef* choice = nullptr;  // Choice

    int value(uint32_t word) const { return field.get(word); }
    // The text the module's editor shows for this knob when it opens on word:
    // "on"/"off" for a switch, the button's name for a choice (the number when no
    // button stores it), the display text for a pot ("---" where the window shows
    // dashes; the stored number for a pot without a display).
    std::string text(uint32_t word) const;
    // The text of value v on its own (no dashes): what the pot's display says of it.
    std::string valueText(int v) const;
    // The value the editor stores for a text: a pot position or button whose text names
    // the same value ("4:1", "4 : 1" and "4.0 : 1"; "+3 dB", "3dB" and "3"; case and blanks
    // do not count). The first position's value where two values show alike. False when none does.
    bool valueFromText(const std::string& text, int& v) const;
    // What can be given, low to high, for messages: "1.0 : 1 to 10.0 : 1", "bell, high shelf, low shelf".
    std::string allowed() const;
    // Why text names no value, for messages: "unknown text \"x\" (allowed: ...)", or for a
    // value between two steps "no step at \"10 dB\" (nearest: 6 dB, 12 dB)".
    std::string refusal(const std::string& text) const;
    // The text of value v as a person writes it: the display text without its padding.
    std::string plainText(int v) const;
    // Lowest and highest number the field holds.
    int minRaw() const;
    int maxRaw() const;
};

struct Module {
    int kind;                              // chain id
    const ModuleKindInfo* info;
    const editors::EditorDef* editor;      // nullptr: no editor (phase)
    std::vector<Knob> knobs;               // the switch first, then pots, then button groups

    const char* key() const { return info->key; }
    int word() const { return info->word; }  // 0..19 moduleWord, 20 inputWord
    // Bits of the word that some knob owns.
    uint32_t ownedBits() const;
    const Knob* knob(const std::string& key) const;
};

// All fourteen kinds in the order of the default chain.
const std::vector<Module>& allModules();
const Module* moduleOfKind(int kind);
const Module* moduleByKey(const std::string& key);

} // namespace qor::modules
