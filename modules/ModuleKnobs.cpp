/*
 * Builds, once, the list of modules in default chain order, giving each module knobs taken from
 * its editor definition: a switch, then pots, then choices. Knob turns a field's stored value into
 * the editor's display text. It turns text back into a value by trying every pot position or
 * button until one reads the same. stepsOf orders a pot's distinct values by the number that
 * separates them, which lets allowed and refusal name a range or the nearest steps. Lookups by
 * kind or key scan the one static list.
 */
#include "modules/ModuleKnobs.h"

#include "modules/DisplayFormat.h"
#include "modules/KnobSpelling.h"
#include "modules/PotMath.h"

#include <algorithm>
#include <cmath>

namespace qor::modules {

namespace {

// Kinds 11 to 14 share one EQ editor. Kind 5 (phase) and unknown kinds get nullptr, so their
// modules end up with the switch knob only.
const editors::EditorDef* editorOf(int kind)
{
    switch (kind) {
    case 2: return &editors::expanderDef();
    case 3: return &editors::compDef();
    case 4: return &editors::subDef();
    case 6: return &editors::agcDef();
    case 7: return &editors::deesDef();
    case 8: return &editors::delayDef();
    case 9: return &editors::reverbDef();
    case 10: return &editors::inputDef();
    case 11: case 12: case 13: case 14: return &editors::eqDef();
    case 15: return &editors::limDef();
    default: return nullptr;  // phase: switched only
    }
}

std::vector<Module> build()
{
    std::vector<Module> out;
    for (int kind : ModuleKindOrder) {
        Module m{kind, moduleKindInfo(kind), editorOf(kind), {}};
        // Without an editor the switch falls back to the key "on" and the caption "On".
        const char* onKey = m.editor ? m.editor->onKey : "on";
        const char* onCaption = m.editor ? m.editor->onCaption : "On";
        // Every module gets the same switch field {28, 1, false}, whatever its editor, so the
        // switch is always knobs[0].
        m.knobs.push_back({onKey, onCaption, KnobType::Switch, {28, 1, false}});
        if (m.editor) {
            // A pot knob points at its PotDef inside the editor; valueText and valueFromText call
            // through that pointer.
            for (const auto& p : m.editor->pots) m.knobs.push_back({p.key, p.caption, KnobType::Pot, p.field, &p});
            for (const auto& c : m.editor->choices)
                m.knobs.push_back({c.key, c.caption, KnobType::Choice, c.field, nullptr, &c});
        }
        out.push_back(std::move(m));
    }
    return out;
}

// Blanks at the ends dropped and runs of blanks made one.
std::string simplified(const std::string& s)
{
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            // blank is set only after something has been written, so leading blanks are dropped. A
            // space is added only before the next non-blank character, so trailing blanks vanish.
            // Example: "  6  dB " becomes "6 dB".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

std::string Knob::valueText(int v) const
{
    switch (type) {
    // For a choice, the first name whose value matches wins. A value no button stores prints as a
    // plain number.
    case KnobType::Switch: return v ? "on" : "off";
    case KnobType::Choice:
        for (const auto& [value, name] : choice->names)
            if (value == v) return name;
        return editors::format("%d", v);
    case KnobType::Pot:
        // A pot with a negative display shows its raw number. Otherwise shownText is used when it
        // is set, and text when it is not.
        if (pot->display < 0) return editors::format("%d", v);
        return pot->shownText ? pot->shownText(v) : pot->text(v);
    }
    return {};
}

std::string Knob::text(uint32_t word) const
{
    // Dashes depend on the whole word, not only on this knob's value, because blankedIn reads
    // other fields of the word.
    if (type == KnobType::Pot && pot->display >= 0 && pot->blankedIn && pot->blankedIn(word)) return "---";
    return valueText(value(word));
}

bool Knob::valueFromText(const std::string& given, int& v) const
{
    const Spelling want = spellingOf(given);
    switch (type) {
    case KnobType::Switch:
        // On is tried before off. A match needs the same skeleton and no numbers in the given
        // text, so "on 1" is refused.
        for (int candidate : {1, 0})
            if (spellingOf(valueText(candidate)).skeleton == want.skeleton && want.numbers.empty()) {
                v = candidate;
                return true;
            }
        return false;
    case KnobType::Choice:
        // A name must match both in sameSpelling and in skeleton. The first matching button in the
        // list wins.
        for (const auto& [value, name] : choice->names)
            if (sameSpelling(want, spellingOf(name)) && spellingOf(name).skeleton == want.skeleton) {
                v = value;
                return true;
            }
        return false;
    case KnobType::Pot:
        // Positions are scanned from 0 to 100 in order, so where two values read alike the lower
        // position's value is returned. This costs up to 101 calls each of move and spellingOf.
        for (int p = editors::PotMin; p <= editors::PotMax; ++p) {
            const int candidate = pot->move(p);
            // Both the text after a move and the one shown on opening name the value.
            if (sameSpelling(want, spellingOf(valueText(candidate))) ||
                (pot->display >= 0 && sameSpelling(want, spellingOf(pot->text(candidate))))) {
                v = candidate;
                return true;
            }
        }
        return false;
    }
    return false;
}

std::string Knob::plainText(int v) const
{
    return simplified(valueText(v));
}

namespace {

// The values a pot stores, each once, ordered by the number that tells them apart.
struct Step {
    double key;
    int value;
};

std::vector<Step> stepsOf(const Knob& k)
{
    std::vector<Step> steps;
    std::vector<Spelling> spellings;
    for (int p = editors::PotMin; p <= editors::PotMax; ++p) {
        const int v = k.pot->move(p);
        // Duplicates are judged by their text, so two values that show alike count once, and the
        // one from the earlier position is kept. The check rescans all kept steps for each
        // position.
        if (std::any_of(steps.begin(), steps.end(), [&](const Step& s) { return k.valueText(s.value) == k.valueText(v); }))
            continue;
        steps.push_back({0, v});
        spellings.push_back(spellingOf(k.valueText(v)));
    }
    // The first number that differs between the ends ("1 : 1.0" and "1 : 3.0": the second).
    size_t at = 0;
    const Spelling& a = spellings.front();
    const Spelling& b = spellings.back();
    while (at + 1 < a.numbers.size() && at < b.numbers.size() && a.numbers[at] == b.numbers[at]) ++at;
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i].key = at < spellings[i].numbers.size() ? spellings[i].numbers[at] : double(steps[i].value);
    // A stable sort keeps steps with equal keys in position order.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& x, const Step& y) { return x.key < y.key; });
    return steps;
}

} // namespace

std::string Knob::allowed() const
{
    switch (type) {
    case KnobType::Switch: return "on, off";
    case KnobType::Choice: {
        std::string out;
        for (const auto& [value, name] : choice->names) out += (out.empty() ? "" : ", ") + std::string(name);
        return out;
    }
    case KnobType::Pot: {
        const std::vector<Step> steps = stepsOf(*this);
        // This is the lowest and the highest step after sorting, written without padding, for
        // example "1.0 : 1 to 10.0 : 1".
        return plainText(steps.front().value) + " to " + plainText(steps.back().value);
    }
    }
    return {};
}

std::string Knob::refusal(const std::string& text) const
{
    const std::string unknown = "unknown text \"" + text + "\" (allowed: " + allowed() + ")";
    // Switches and choices, and any pot text not shaped like the lowest step or holding no number,
    // all get the generic message.
    if (type != KnobType::Pot) return unknown;
    const std::vector<Step> steps = stepsOf(*this);
    const Spelling given = spellingOf(text);
    const Spelling low = spellingOf(valueText(steps.front().value));
    if (!sameShape(given, low) || given.numbers.empty()) return unknown;
    // The number that tells the steps apart, read from the text given.
    size_t at = 0;
    const Spelling high = spellingOf(valueText(steps.back().value));
    while (at + 1 < low.numbers.size() && low.numbers[at] == high.numbers[at]) ++at;
    const double x = given.numbers[at];
    // Only a number strictly between two neighbouring step keys names the nearest pair. For
    // example "10 dB" lies between 6 and 12. A number below the first step or above the last one
    // gets the generic message.
    for (size_t i = 0; i + 1 < steps.size(); ++i)
        if (steps[i].key < x && x < steps[i + 1].key)
            return "no step at \"" + text + "\" (nearest: " + plainText(steps[i].value) + ", " +
                   plainText(steps[i + 1].value) + ")";
    return unknown;
}

// Example: a signed field of width 8 holds -128..127. An unsigned field runs from 0 to its low
// mask.
int Knob::minRaw() const { return field.isSigned ? -(1 << (field.width - 1)) : 0; }
int Knob::maxRaw() const { return field.isSigned ? (1 << (field.width - 1)) - 1 : int(field.lowMask()); }

uint32_t Module::ownedBits() const
{
    uint32_t bits = 0;
    // The union of every knob's mask. Bits outside it are exported and imported as other_bits.
    for (const Knob& k : knobs) bits |= k.field.mask();
    return bits;
}

const Knob* Module::knob(const std::string& key) const
{
    for (const Knob& k : knobs)
        if (key == k.key) return &k;
    return nullptr;
}

const std::vector<Module>& allModules()
{
    // The list is built on the first call; C++ guarantees a single initialization even with
    // concurrent callers. It never changes afterwards, so pointers into it stay valid.
    static const std::vector<Module> modules = build();
    return modules;
}

const Module* moduleOfKind(int kind)
{
    // This is a linear scan of fourteen entries; nullptr comes back for a kind with no module.
    for (const Module& m : allModules())
        if (m.kind == kind) return &m;
    return nullptr;
}

const Module* moduleByKey(const std::string& key)
{
    for (const Module& m : allModules())
        if (key == m.key()) return &m;
    return nullptr;
}

} // namespace qor::modules
