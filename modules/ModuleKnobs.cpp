#include "modules/ModuleKnobs.h"

#include "modules/DisplayFormat.h"
#include "modules/PotMath.h"

namespace qor::modules {

namespace {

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
        const char* onKey = m.editor ? m.editor->onKey : "on";
        const char* onCaption = m.editor ? m.editor->onCaption : "On";
        m.knobs.push_back({onKey, onCaption, KnobType::Switch, {28, 1, false}});
        if (m.editor) {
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
    case KnobType::Switch: return v ? "on" : "off";
    case KnobType::Choice:
        for (const auto& [value, name] : choice->names)
            if (value == v) return name;
        return editors::format("%d", v);
    case KnobType::Pot:
        if (pot->display < 0) return editors::format("%d", v);
        return pot->shownText ? pot->shownText(v) : pot->text(v);
    }
    return {};
}

std::string Knob::text(uint32_t word) const
{
    if (type == KnobType::Pot && pot->display >= 0 && pot->blankedIn && pot->blankedIn(word)) return "---";
    return valueText(value(word));
}

bool Knob::valueFromText(const std::string& given, int& v) const
{
    const std::string want = simplified(given);
    switch (type) {
    case KnobType::Switch:
        if (want == "on" || want == "off") {
            v = want == "on";
            return true;
        }
        return false;
    case KnobType::Choice:
        for (const auto& [value, name] : choice->names)
            if (want == name) {
                v = value;
                return true;
            }
        return false;
    case KnobType::Pot:
        for (int p = editors::PotMin; p <= editors::PotMax; ++p) {
            const int candidate = pot->move(p);
            // Both the text after a move and the one shown on opening name the value.
            if (simplified(valueText(candidate)) == want ||
                (pot->display >= 0 && simplified(pot->text(candidate)) == want)) {
                v = candidate;
                return true;
            }
        }
        return false;
    }
    return false;
}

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
        const std::string a = simplified(valueText(pot->move(editors::PotMin)));
        const std::string b = simplified(valueText(pot->move(editors::PotMax)));
        return a + " to " + b;
    }
    }
    return {};
}

int Knob::minRaw() const { return field.isSigned ? -(1 << (field.width - 1)) : 0; }
int Knob::maxRaw() const { return field.isSigned ? (1 << (field.width - 1)) - 1 : int(field.lowMask()); }

uint32_t Module::ownedBits() const
{
    uint32_t bits = 0;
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
    static const std::vector<Module> modules = build();
    return modules;
}

const Module* moduleOfKind(int kind)
{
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
