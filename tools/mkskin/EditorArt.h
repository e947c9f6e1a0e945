// The ten module editors of the default skin: layout of every control, the
// resting and lit bitmaps, and each editor's section of qor.ini.
#pragma once

#include "IniOut.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace mkskin {

struct EditorKnob {
    QString label;
    QString minLabel, maxLabel;  // scale ends, empty for none
    bool display;                // the pot writes a value display
    int col, row;                // grid cell
};

struct EditorButton {
    QString key;    // "bell_position"
    QString label;  // "BELL"
    QRect rect;
};

struct EditorArt {
    QString section;    // "CompForm"
    QString shortName;  // "comp"
    QString title;
    QString subtitle;
    QSize size;
    bool onOff = true;
    QRect close, onOffRect;
    std::vector<EditorKnob> knobs;
    std::vector<QPoint> knobPos;    // pot N's frame, filled by layout
    std::vector<QRect> displays;    // disp N's text area, filled by layout
    std::vector<EditorButton> buttons;
    std::vector<std::pair<QString, QString>> captions;  // extra fixed captions: text at a y ("SOURCE")
    bool eqBands = false;           // band labels and masks
};

std::vector<EditorArt> editorArts();
// A knob's or button group's name as the skin draws it: "DECAY" for "Decay".
QString caption(const char* name);
QImage editorBitmap(const EditorArt& e, bool lit, int scale = 1);  // scale 2: twice the pixels
void writeEditorSection(IniOut& ini, const EditorArt& e);

// Where the equaliser editor's program looks for the band labels in its
// resting bitmap (fixed in the program), and the masks of this skin.
inline constexpr int EqBandLabelX[4] = {120, 132, 145, 158};
inline constexpr int EqBandLabelY = 13;
inline const QRect EqMask1(QPoint(120, 13), QPoint(171, 26));
inline const QRect EqMask2(QPoint(126, 13), QPoint(137, 26));

} // namespace mkskin
