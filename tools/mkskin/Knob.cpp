/*
 * Paints the pot strip of KnobFrames knob pictures side by side, and the tick scale drawn around a
 * knob on an editor bitmap. Both use one 270-degree travel that starts at -135 degrees from twelve
 * o'clock, so frame i's pointer and lit arc line up with the scale tick at the same fraction.
 * polar turns that angle convention into screen points, and qtAngle turns it into QPainter's arc
 * units.
 */
#include "Knob.h"

#include "Style.h"

#include <QConicalGradient>
#include <QRadialGradient>

#include <cmath>

namespace mkskin {

namespace {

constexpr double Sweep = 270.0;  // degrees from one end of the travel to the other
constexpr double Start = -135.0; // degrees from twelve o'clock, clockwise

// Sine for x and minus cosine for y, because screen y grows downward: 0 degrees points straight up
// and 90 points right.
QPointF polar(QPointF c, double radius, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return {c.x() + radius * std::sin(a), c.y() - radius * std::cos(a)};
}

// QPainter arcs count counter-clockwise from three o'clock, in 1/16 degree.
int qtAngle(double degreesFromTwelveClockwise) { return int(std::lround((90.0 - degreesFromTwelveClockwise) * 16)); }

void drawKnob(QPainter& p, QPointF c, double fraction)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const double r = KnobSize / 2.0;
    const QRectF ring(c.x() - r + 3, c.y() - r + 3, 2 * r - 6, 2 * r - 6);
    // Value ring: dim track, lit part up to the position.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 22, 25), 3.2, Qt::SolidLine, Qt::FlatCap));
    // The negative span runs clockwise from Start. qtAngle(-135) is (90 + 135) * 16 = 3600, which
    // is 225 degrees in Qt terms, the lower left; the track covers the whole sweep.
    p.drawArc(ring, qtAngle(Start), -int(Sweep * 16));
    // Frame 0 gets no lit arc at all, instead of an arc of zero span.
    if (fraction > 0.0) {
        p.setPen(QPen(colour::Accent, 3.2, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(ring, qtAngle(Start), -int(std::lround(Sweep * fraction * 16)));
    }
    // Body: dark knurled metal with a lighter top.
    const double br = r - 7;
    // The focal point is shifted up and to the left, so the light stop sits there and the body
    // reads as lit from above.
    QRadialGradient body(c - QPointF(br * 0.35, br * 0.45), br * 1.6);
    body.setColorAt(0, QColor(112, 118, 126));
    body.setColorAt(0.5, QColor(62, 66, 72));
    body.setColorAt(1, QColor(28, 30, 34));
    p.setPen(QPen(QColor(10, 11, 12), 1.2));
    p.setBrush(body);
    p.drawEllipse(c, br, br);
    QConicalGradient sheen(c, 45);
    sheen.setColorAt(0, QColor(255, 255, 255, 40));
    sheen.setColorAt(0.25, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 30));
    sheen.setColorAt(0.75, QColor(255, 255, 255, 0));
    sheen.setColorAt(1, QColor(255, 255, 255, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawEllipse(c, br - 1.5, br - 1.5);
    // Pointer.
    const double angle = Start + Sweep * fraction;
    p.setPen(QPen(QColor(245, 245, 245), 2.4, Qt::SolidLine, Qt::RoundCap));
    // The pointer runs from a quarter of the body radius out to 2 px inside its rim.
    p.drawLine(polar(c, br * 0.25, angle), polar(c, br - 2, angle));
}

} // namespace

QImage knobStrip(int scale)
{
    QImage strip = canvas(QSize(KnobSize * KnobFrames, KnobSize), scale);
    QPainter p(&strip);
    // Each frame is clipped to its own square so the ring cannot bleed into its neighbours. The
    // fraction i / (KnobFrames - 1) maps frame 0 to 0 and frame 100 to 1; frame 50 gives 0.5, an
    // angle of 0 and a pointer straight up.
    for (int i = 0; i < KnobFrames; ++i) {
        const QPointF c(i * KnobSize + KnobSize / 2.0, KnobSize / 2.0);
        p.save();
        p.setClipRect(QRect(i * KnobSize, 0, KnobSize, KnobSize));
        drawKnob(p, c, double(i) / (KnobFrames - 1));
        p.restore();
    }
    return strip;
}

void knobScale(QPainter& p, QPoint topLeft, const QString& minLabel, const QString& maxLabel)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(topLeft.x() + KnobSize / 2.0, topLeft.y() + KnobSize / 2.0);
    const double r = KnobSize / 2.0;
    // Eleven ticks at tenths of the travel. The two ends and the middle (i = 0, 5, 10) are
    // brighter, thicker and longer. Ticks start 1.5 px beyond the frame's inscribed circle so they
    // clear the knob.
    for (int i = 0; i <= 10; ++i) {
        const double a = Start + Sweep * i / 10.0;
        const bool major = i == 0 || i == 5 || i == 10;
        p.setPen(QPen(major ? colour::Text : colour::TextDim, major ? 1.6 : 1.0));
        p.drawLine(polar(c, r + 1.5, a), polar(c, r + (major ? 5.5 : 4.0), a));
    }
    p.restore();
    // End points taken 4 px outside the circle. Each label box is 36 px wide, centred on that x
    // and starting 2 px below it.
    const QPointF lo = polar(c, r + 4, Start);
    const QPointF hi = polar(c, r + 4, Start + Sweep);
    // End labels centred under the ends of the travel.
    if (!minLabel.isEmpty())
        text(p, QRect(int(lo.x()) - 18, int(lo.y()) + 2, 36, 12), minLabel, colour::TextDim, 9, false,
             Qt::AlignHCenter | Qt::AlignTop);
    if (!maxLabel.isEmpty())
        text(p, QRect(int(hi.x()) - 18, int(hi.y()) + 2, 36, 12), maxLabel, colour::TextDim, 9, false,
             Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace mkskin
