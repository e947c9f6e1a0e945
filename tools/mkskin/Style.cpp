/*
 * Shared paint helpers for the skin artwork. canvas makes an image with a device pixel ratio, so
 * every other helper draws in logical coordinates at 1x or 2x alike. Each helper wraps its pen,
 * brush and hint changes in save and restore, so calls can come in any order. button and
 * onOffSwitch restore before calling text and led, which save on their own.
 */
#include "Style.h"

#include <QLinearGradient>
#include <QRadialGradient>

namespace mkskin {

QImage canvas(QSize size, int scale, const QColor& fill)
{
    // The buffer is size times scale, and the ratio maps logical coordinates onto it: size 200x100
    // at scale 2 gives 400x200 pixels that a painter still addresses as 200x100.
    QImage img(size * scale, QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    img.fill(fill);
    return img;
}

QFont font(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void text(QPainter& p, const QRect& r, const QString& s, const QColor& c, int pixelSize, bool bold,
          Qt::Alignment align)
{
    p.save();
    p.setFont(font(pixelSize, bold));
    p.setPen(c);
    p.drawText(r, int(align), s);
    p.restore();
}

void panel(QPainter& p, const QRect& r, const QColor& fill, bool raised)
{
    p.save();
    // Antialiasing is off so the one-pixel bevel lines sit on whole pixel rows. right() and
    // bottom() are the last pixels inside r, so the bevel stays within it. Raised puts the light
    // edge top-left and the shadow bottom-right; sunken swaps them.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r, fill);
    p.setPen(raised ? colour::Edge : colour::Shadow);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(raised ? colour::Shadow : colour::Edge);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.restore();
}

void well(QPainter& p, const QRect& r, const QColor& fill)
{
    panel(p, r, fill, false);
}

void button(QPainter& p, const QRect& r, const QString& label, bool lit, const QColor& litColour, int pixelSize)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (lit) {
        g.setColorAt(0, QColor(30, 32, 36));
        g.setColorAt(1, QColor(48, 52, 58));
    } else {
        g.setColorAt(0, QColor(74, 79, 87));
        g.setColorAt(1, QColor(50, 54, 60));
    }
    // The half-pixel inset centres the one-pixel outline on the edge pixels instead of letting it
    // straddle two.
    const QRectF rf = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(lit ? litColour : colour::Shadow, 1));
    p.setBrush(g);
    p.drawRoundedRect(rf, 3, 3);
    if (!lit) {
        p.setPen(QColor(98, 104, 112));
        p.drawLine(QPointF(r.left() + 3, r.top() + 1.5), QPointF(r.right() - 3, r.top() + 1.5));
    }
    p.restore();
    // When lit, the label moves down one pixel, which reads as pressed.
    text(p, r.adjusted(0, lit ? 1 : 0, 0, lit ? 1 : 0), label, lit ? litColour.lighter(120) : colour::Text,
         pixelSize, true);
}

void led(QPainter& p, QPoint c, int radius, bool on, const QColor& onColour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (on) {
        // The halo reaches 2.2 radii and fades from alpha 110 to transparent; radius 4 gives a
        // glow of radius 8.8.
        QRadialGradient glow(c, radius * 2.2);
        QColor halo = onColour;
        halo.setAlpha(110);
        glow.setColorAt(0, halo);
        halo.setAlpha(0);
        glow.setColorAt(1, halo);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(c), radius * 2.2, radius * 2.2);
    }
    // The body gradient's centre sits up and left by 0.35 radius, so the brightest spot reads as a
    // highlight.
    QRadialGradient g(QPointF(c) - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
    const QColor base = on ? onColour : colour::LedOff;
    g.setColorAt(0, on ? QColor(235, 255, 235) : base.lighter(150));
    g.setColorAt(0.45, base);
    g.setColorAt(1, base.darker(160));
    p.setPen(QPen(colour::Shadow, 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(c), radius, radius);
    p.restore();
}

void onOffSwitch(QPainter& p, const QRect& r, bool on)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, on ? QColor(36, 44, 38) : QColor(70, 75, 82));
    g.setColorAt(1, on ? QColor(28, 34, 30) : QColor(48, 52, 58));
    p.setPen(QPen(on ? colour::LedOn.darker(130) : colour::Shadow, 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.restore();
    // The LED radius is a quarter of the height, clamped to 3..5. A 16-pixel switch gets radius 4
    // and an LED centred 9 pixels in, and its caption starts 15 pixels in with 2 pixels spare on
    // the right.
    const int radius = qMax(3, qMin(r.height() / 4, 5));
    led(p, QPoint(r.left() + radius + 5, r.center().y() + 1), radius, on);
    text(p, QRect(r.left() + 2 * radius + 7, r.top(), r.width() - 2 * radius - 9, r.height()),
         QStringLiteral("ON"), on ? colour::LedOn : colour::TextDim, 10, true);
}

void lcdFrame(QPainter& p, const QRect& t)
{
    const QRect outer = t.adjusted(-4, -2, 4, 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(outer.adjusted(-1, -1, 1, 1), colour::Shadow);
    p.fillRect(outer, colour::Lcd);
    p.setPen(QColor(30, 52, 34));
    // With a one-pixel pen, drawRect covers one pixel more in width and height than its QRect, so
    // shrinking by one keeps the bezel on outer's own edge.
    p.drawRect(outer.adjusted(0, 0, -1, -1));
    p.setPen(colour::Edge);
    // This line is drawn over the bottom row of the shadow ring, so the frame sits on a lit edge.
    p.drawLine(outer.bottomLeft() + QPoint(-1, 1), outer.bottomRight() + QPoint(1, 1));
    p.restore();
}

void closeButton(QPainter& p, const QRect& r, bool pressed)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(pressed ? QColor(255, 120, 100) : colour::Shadow, 1));
    p.setBrush(pressed ? QColor(150, 40, 30) : QColor(62, 66, 73));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(QPen(pressed ? QColor(255, 230, 225) : colour::Text, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF c = QRectF(r).adjusted(5, 5, -5, -5);
    p.drawLine(c.topLeft(), c.bottomRight());
    p.drawLine(c.topRight(), c.bottomLeft());
    p.restore();
}

} // namespace mkskin
