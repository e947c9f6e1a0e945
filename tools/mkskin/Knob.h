// The knob strip (pot.bmp) shared by all editors, and the scale drawn around
// each knob on an editor's bitmap.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

namespace mkskin {

inline constexpr int KnobSize = 40;   // side of one frame
inline constexpr int KnobFrames = 101; // one frame per pot position

// Frame i shows the knob turned to i of KnobFrames - 1, over the panel colour.
QImage knobStrip(int scale = 1);  // scale 2: drawn at twice the pixels

// Ticks and end labels around a knob whose frame sits at topLeft.
void knobScale(QPainter& p, QPoint topLeft, const QString& minLabel, const QString& maxLabel);

} // namespace mkskin
