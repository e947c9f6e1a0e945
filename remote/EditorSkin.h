// The skin section of a module editor window, read generically: bitmaps,
// position, font, and every "_position" key of the editor in the order its
// controls are created (rectangles for areas, points for knobs).
#pragma once

#include "remote/SkinReader.h"
#include "remote/SkinValues.h"

#include <QString>

#include <vector>

namespace qor {

struct EditorSkinKey {
    const char* key;   // "pot1_position"
    bool isPoint;      // knobs are placed by a point, everything else by a rectangle
    const char* def;   // default as written in a skin
};

struct EditorSkinDef {
    const char* section;   // "CompForm"
    const char* shortName; // "comp": default bitmaps comp0.bmp and comp1.bmp
    std::vector<EditorSkinKey> keys;
};

// The ten editors' sections with every key and default.
const std::vector<EditorSkinDef>& editorSkinDefs();
const EditorSkinDef* editorSkinDef(const QString& section);

struct EditorSkin {
    struct Control {
        QString key;
        bool isPoint = false;
        SkinRect rect;   // isPoint false
        SkinPoint point; // isPoint true
    };

    QString section;
    QString bmpUnselect, bmpSelect;
    SkinPoint position;
    QString font;
    int fontSize = 8;
    std::vector<Control> controls;  // in creation order

    const Control* find(const QString& key) const;
    // The control's rectangle or point; the default-constructed value when absent.
    SkinRect rect(const QString& key) const;
    SkinPoint point(const QString& key) const;
    int potCount() const;      // pot1_position .. potN_position
    int displayCount() const;  // disp1_position .. dispN_position
};

EditorSkin readEditorSkin(SkinReader& reader, const EditorSkinDef& def);

} // namespace qor
