/*
 * Holds the built-in table of editor skin sections, listing each key with the default used when a
 * skin leaves it out. readEditorSkin reads one section through a SkinReader into an EditorSkin.
 * The table is built once, on first use, and editorSkinDef picks an entry by section name.
 * readEditorSkin turns the entry's keys, in table order, into Controls. find, rect, point and the
 * counters then search those Controls by key.
 */
#include "remote/EditorSkin.h"

namespace qor {

namespace {

// These close and on/off defaults are shared by every editor that has those controls.
constexpr const char* Close = "276,7,293,24";
constexpr const char* OnOff = "20,12,48,37";

// rect marks an area key and point a knob key; def is the text a skin would hold for it.
EditorSkinKey rect(const char* key, const char* def) { return {key, false, def}; }
EditorSkinKey point(const char* key, const char* def) { return {key, true, def}; }

std::vector<EditorSkinDef> makeDefs()
{
    // compLike serves both CompForm and ExpanderForm, and oneKnob serves both DelayForm and
    // SubForm, so editing one list changes both editors.
    const std::vector<EditorSkinKey> compLike = {
        rect("close_position", Close),         rect("onoff_position", OnOff),
        point("pot1_position", "21,53"),       point("pot2_position", "21,108"),
        point("pot3_position", "21,160"),      point("pot4_position", "226,75"),
        point("pot5_position", "226,152"),     rect("disp1_position", "90,71,158,88"),
        rect("disp2_position", "90,123,158,142"), rect("disp3_position", "90,175,160,194"),
    };
    const std::vector<EditorSkinKey> oneKnob = {
        rect("close_position", Close), rect("onoff_position", OnOff),
        point("pot1_position", "171,110"), rect("disp1_position", "42,112,115,124"),
    };
    // The ten entries, in order. The key order inside each entry is the order in which
    // readEditorSkin creates the controls.
    return {
        {"AGCForm", "agc",
         {rect("close_position", Close), rect("onoff_position", OnOff),
          point("pot1_position", "19,77"), point("pot2_position", "19,149"),
          point("pot3_position", "171,149"), point("pot4_position", "171,149"),
          rect("disp1_position", "77,94,128,110"), rect("disp2_position", "77,166,128,181"),
          rect("disp3_position", "235,165,283,181"), rect("disp4_position", "235,165,283,181")}},
        {"CompForm", "comp", compLike},
        {"DeesForm", "dees",
         {rect("close_position", Close), rect("onoff_position", OnOff),
          point("pot1_position", "19,77"), point("pot2_position", "19,149"),
          point("pot3_position", "171,149"),
          rect("disp1_position", "77,94,128,110"), rect("disp2_position", "77,166,128,181")}},
        {"DelayForm", "delay", oneKnob},
        {"EQForm", "eq",
         {rect("mask_1", "121,13,180,26"), rect("mask_2", "121,13,132,26"),
          rect("close_position", Close), rect("onoff_position", OnOff),
          rect("bell_position", "9,57,37,82"), rect("shhi_position", "9,108,37,135"),
          rect("shlo_position", "9,160,37,186"),
          point("pot1_position", "171,42"), point("pot2_position", "171,96"),
          point("pot3_position", "171,153"),
          rect("disp1_position", "233,58,283,74"), rect("disp2_position", "233,112,283,129"),
          rect("disp3_position", "233,169,283,189")}},
        {"ExpanderForm", "exp", compLike},
        {"InputForm", "in",
         {rect("close_position", Close),
          rect("mic1_position", "12,44,39,69"), rect("mic2_position", "12,83,39,108"),
          rect("digl_position", "12,122,39,149"), rect("digr_position", "12,162,39,187"),
          rect("phantom_position", "145,45,174,72"),
          point("pot1_position", "153,90"), point("pot2_position", "153,148"),
          rect("disp1_position", "215,105,267,125"), rect("disp2_position", "215,162,265,181")}},
        {"ReverbForm", "reverb",
         {rect("close_position", Close), rect("onoff_position", OnOff),
          point("pot1_position", "21,53"), point("pot2_position", "21,108"),
          point("pot3_position", "21,160"), point("pot4_position", "223,76"),
          rect("disp1_position", "90,71,158,88"), rect("disp2_position", "90,123,158,142"),
          rect("disp3_position", "90,175,160,194")}},
        {"SubForm", "sub", oneKnob},
        {"LimForm", "lim",
         {rect("close_position", Close), rect("onoff_position", OnOff),
          point("pot1_position", "171,110"), point("pot2_position", "171,110"),
          rect("disp1_position", "42,112,115,124"), rect("disp2_position", "42,112,115,124")}},
    };
}

// Counts by key prefix, not by kind. CompForm's five "pot" keys give a potCount of 5 and its three
// "disp" keys a displayCount of 3. Keys such as "close_position" match neither prefix.
int countPrefixed(const std::vector<EditorSkin::Control>& controls, const char* prefix)
{
    int n = 0;
    for (const auto& c : controls)
        if (c.key.startsWith(QLatin1String(prefix)))
            ++n;
    return n;
}

} // namespace

const std::vector<EditorSkinDef>& editorSkinDefs()
{
    // This function-local static is built on the first call and kept for the program's life, so
    // pointers from editorSkinDef stay valid.
    static const std::vector<EditorSkinDef> defs = makeDefs();
    return defs;
}

const EditorSkinDef* editorSkinDef(const QString& section)
{
    // The match is case-insensitive, so "compform" finds "CompForm". The first match wins, and an
    // unknown section gives nullptr.
    for (const auto& s : editorSkinDefs())
        if (section.compare(QLatin1String(s.section), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const EditorSkin::Control* EditorSkin::find(const QString& key) const
{
    // A linear, case-sensitive search that returns the first control with this key. The pointer
    // stays valid only while controls is not changed.
    for (const auto& c : controls)
        if (c.key == key)
            return &c;
    return nullptr;
}

SkinRect EditorSkin::rect(const QString& key) const
{
    const Control* c = find(key);
    // For a point key this returns the unused rect member, which stays default-constructed;
    // point() behaves the same way for a rectangle key.
    return c ? c->rect : SkinRect{};
}

SkinPoint EditorSkin::point(const QString& key) const
{
    const Control* c = find(key);
    return c ? c->point : SkinPoint{};
}

int EditorSkin::potCount() const { return countPrefixed(controls, "pot"); }
int EditorSkin::displayCount() const { return countPrefixed(controls, "disp"); }

EditorSkin readEditorSkin(SkinReader& r, const EditorSkinDef& def)
{
    EditorSkin s;
    const QString S = QLatin1String(def.section);
    const QString name = QLatin1String(def.shortName);
    s.section = S;
    // The bitmap defaults come from the short name, so "comp" gives comp0.bmp and comp1.bmp. The
    // window "position" is read separately and is not one of the controls.
    s.bmpUnselect = r.string(S, "bmp_unselect", name + "0.bmp");
    s.bmpSelect = r.string(S, "bmp_select", name + "1.bmp");
    s.position = r.point(S, "position", "0,0");
    // Each key is read as a point or a rectangle according to its flag, and only the matching
    // member of Control is filled.
    for (const EditorSkinKey& k : def.keys) {
        EditorSkin::Control c;
        c.key = QLatin1String(k.key);
        c.isPoint = k.isPoint;
        if (k.isPoint)
            c.point = r.point(S, c.key, k.def);
        else
            c.rect = r.rect(S, c.key, k.def);
        s.controls.push_back(c);
    }
    // The font defaults to Arial at 8 points.
    s.font = r.string(S, "font", "Arial");
    s.fontSize = r.integer(S, "font_size", 8);
    return s;
}

} // namespace qor
