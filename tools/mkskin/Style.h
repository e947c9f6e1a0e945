// Colours, fonts and drawing pieces shared by all artwork of the default skin,
// so the main window and the editors look like one piece of equipment.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace mkskin {

namespace colour {
inline const QColor Panel(38, 41, 46);        // body of every window
inline const QColor PanelDark(27, 29, 33);    // header strip, recessed areas
inline const QColor Edge(70, 75, 82);         // bevel highlight
inline const QColor Shadow(12, 13, 15);       // bevel shadow
inline const QColor Text(222, 225, 228);      // labels
inline const QColor TextDim(140, 146, 152);   // secondary labels, scales
inline const QColor Accent(255, 154, 31);     // brand and value arcs
inline const QColor Lcd(8, 20, 10);           // value displays
inline const QColor LedOn(70, 235, 90);
inline const QColor LedOff(40, 58, 44);
inline const QColor Select(46, 96, 150);      // selected preset row
inline const QColor Row(30, 33, 37);
inline const QColor RowAlt(34, 37, 41);
// Module categories.
inline const QColor Dynamics(236, 140, 36);
inline const QColor Filter(66, 140, 230);
inline const QColor Time(170, 110, 230);
inline const QColor Phase(40, 190, 180);
inline const QColor Input(150, 160, 175);
} // namespace colour

// A picture of size (logical pixels) for a screen of scale 1 or 2. Everything is
// painted in the same logical coordinates at every scale, so the 2x picture is
// drawn at twice the pixels (crisp captions and knob faces), not enlarged.
QImage canvas(QSize size, int scale, const QColor& fill = colour::Panel);

// Sans face of the artwork; pixel sizes keep the bitmaps independent of the
// screen's resolution.
QFont font(int pixelSize, bool bold = false);

// Text centred / left-aligned in a rectangle.
void text(QPainter& p, const QRect& r, const QString& s, const QColor& c, int pixelSize, bool bold = false,
          Qt::Alignment align = Qt::AlignCenter);

// A flat panel with a one-pixel bevel.
void panel(QPainter& p, const QRect& r, const QColor& fill, bool raised = true);
// A recessed well (list backgrounds, tracks).
void well(QPainter& p, const QRect& r, const QColor& fill = colour::PanelDark);

// A push button. lit: pressed or active look (brighter face, accent text).
void button(QPainter& p, const QRect& r, const QString& label, bool lit, const QColor& litColour = colour::Accent,
            int pixelSize = 11);

// A round LED centred at c.
void led(QPainter& p, QPoint c, int radius, bool on, const QColor& onColour = colour::LedOn);

// An on/off switch: LED and "ON".
void onOffSwitch(QPainter& p, const QRect& r, bool on);

// The frame of a value display around its text area (the program writes the
// text at the area's top-left corner): dark glass, a thin bezel outside.
void lcdFrame(QPainter& p, const QRect& textArea);

// Close button: a cross.
void closeButton(QPainter& p, const QRect& r, bool pressed);

} // namespace mkskin
