/*
 * Draws the small picture on a module's screen: a faint grid plus one glyph per module kind.
 * Glyphs use a Plot that maps a unit square with y pointing up into the screen less a margin. Lit
 * pictures use the module colour, and resting ones use fixed greys. Painter state is saved and
 * restored around the whole drawing, which is clipped one pixel inside the screen.
 */
#include "ModuleIcons.h"

#include "Style.h"

#include <QPainterPath>

#include <cmath>

namespace mkskin {

namespace {

// Maps unit coordinates (0..1, y up) into the drawing area.
struct Plot {
    // Target area: x 0 is its left edge and y 0 its bottom edge.
    QRectF a;
    QPointF operator()(double x, double y) const { return {a.left() + x * a.width(), a.bottom() - y * a.height()}; }
};

// Samples fn at steps + 1 evenly spaced x from 0 to 1; the default 40 gives 41 points joined by
// straight segments. Values outside 0..1 leave the plot area and are cut only by the clip.
QPainterPath curve(const Plot& f, double (*fn)(double), int steps = 40)
{
    QPainterPath path;
    for (int i = 0; i <= steps; ++i) {
        const double x = double(i) / steps;
        const QPointF pt = f(x, fn(x));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    return path;
}

} // namespace

void moduleIcon(QPainter& p, const QRect& screen, Module m, bool lit, const QColor& c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(screen.adjusted(1, 1, -1, -1));
    const QColor ink = lit ? c.lighter(115) : QColor(92, 98, 106);
    // Lit faint is the module colour at alpha 60, used for dashed reference lines and the
    // microphone capsule.
    const QColor faint = lit ? QColor(c.red(), c.green(), c.blue(), 60) : QColor(60, 64, 70);
    // Faint grid.
    p.setPen(QPen(QColor(255, 255, 255, lit ? 18 : 10), 1));
    // Three inner lines each way divide the screen into quarters.
    for (int i = 1; i < 4; ++i) {
        const double x = screen.left() + screen.width() * i / 4.0;
        const double y = screen.top() + screen.height() * i / 4.0;
        p.drawLine(QPointF(x, screen.top()), QPointF(x, screen.bottom()));
        p.drawLine(QPointF(screen.left(), y), QPointF(screen.right(), y));
    }
    // Glyph area is 5 px in from the left and right and 6 px from the top and bottom of the
    // screen.
    const Plot f{QRectF(screen).adjusted(5, 6, -5, -6)};
    QPen pen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    // Writes the band number in the screen's top right corner in the ink colour.
    auto bandNumber = [&](int n) {
        text(p, QRect(screen.left(), screen.top() + 1, screen.width() - 3, 11), QString::number(n), ink, 9, true,
             Qt::AlignRight | Qt::AlignTop);
    };

    switch (m) {
    case Module::Input: {
        // Microphone: capsule, yoke, stand.
        const QPointF top = f(0.5, 1.0);
        const double w = f.a.width() * 0.26;
        const QRectF capsule(top.x() - w / 2, top.y(), w, f.a.height() * 0.55);
        p.setBrush(lit ? faint : QColor(40, 43, 48));
        p.drawRoundedRect(capsule, w / 2, w / 2);
        p.setBrush(Qt::NoBrush);
        // The arc starts at nine o'clock and sweeps 180 degrees counter-clockwise through six
        // o'clock, so it draws the lower half as the yoke under the capsule.
        p.drawArc(QRectF(top.x() - w, capsule.top() + capsule.height() * 0.35, 2 * w, capsule.height() * 0.85),
                  180 * 16, 180 * 16);
        p.drawLine(f(0.5, 0.18), f(0.5, 0.02));
        p.drawLine(f(0.3, 0.0), f(0.7, 0.0));
        break;
    }
    case Module::Sub:
        // Rises on a power curve to 0.75 at x = 0.45 and stays flat after it. The dashed line
        // marks that corner.
        p.drawPath(curve(f, [](double x) { return x < 0.45 ? 0.75 * std::pow(x / 0.45, 2.2) : 0.75; }));
        p.setPen(QPen(faint, 1, Qt::DashLine));
        p.drawLine(f(0.45, 0), f(0.45, 1));
        break;
    case Module::Phase:
        text(p, screen, QString(QChar(0x00D8)), ink, 22, true);
        break;
    case Module::Agc: {
        p.drawLine(f(0.0, 0.5), f(1.0, 0.5));
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Three columns, each with an arrow pointing down to the middle line from above and one
        // pointing up to it from below.
        const double xs[] = {0.22, 0.5, 0.78};
        for (double x : xs) {
            p.drawLine(f(x, 0.95), f(x, 0.62));
            p.drawLine(f(x, 0.62), f(x - 0.07, 0.74));
            p.drawLine(f(x, 0.62), f(x + 0.07, 0.74));
            p.drawLine(f(x, 0.05), f(x, 0.38));
            p.drawLine(f(x, 0.38), f(x - 0.07, 0.26));
            p.drawLine(f(x, 0.38), f(x + 0.07, 0.26));
        }
        break;
    }
    case Module::Eq1:
    case Module::Eq2:
    case Module::Eq3:
    case Module::Eq4: {
        // The peak centre moves 0.2 per band, from 0.2 for band 0 to 0.8 for band 3. The Gaussian
        // rises from a base of 0.35 to 0.85 at the centre.
        const int band = int(m) - int(Module::Eq1);
        const double centre = 0.2 + 0.2 * band;
        QPainterPath path;
        for (int i = 0; i <= 40; ++i) {
            const double x = i / 40.0;
            const double y = 0.35 + 0.5 * std::exp(-std::pow((x - centre) / 0.12, 2));
            if (i == 0)
                path.moveTo(f(x, y));
            else
                path.lineTo(f(x, y));
        }
        p.drawPath(path);
        bandNumber(band + 1);
        break;
    }
    case Module::Dees:
        // Flat at 0.65 with a narrow dip of 0.45 centred at x = 0.75.
        p.drawPath(curve(f, [](double x) { return 0.65 - 0.45 * std::exp(-std::pow((x - 0.75) / 0.1, 2)); }));
        text(p, QRect(screen.left() + 3, screen.top() + 1, 14, 12), QStringLiteral("S"), ink, 10, true,
             Qt::AlignLeft | Qt::AlignTop);
        break;
    case Module::Comp:
        p.setPen(QPen(faint, 1, Qt::DashLine));
        p.drawLine(f(0, 0), f(1, 1));
        p.setPen(pen);
        // Follows the dashed unity line up to 0.5, then slopes at 0.3 and ends at 0.65.
        p.drawPath(curve(f, [](double x) { return x < 0.5 ? x : 0.5 + (x - 0.5) * 0.3; }));
        break;
    case Module::Expander:
        p.setPen(QPen(faint, 1, Qt::DashLine));
        p.drawLine(f(0, 0), f(1, 1));
        p.setPen(pen);
        // Unity above 0.45. Below it the curve falls with slope 2.6 and is clamped at 0, which it
        // reaches near x = 0.45 - 0.45 / 2.6, about 0.28.
        p.drawPath(curve(f, [](double x) { return x > 0.45 ? x : std::max(0.0, 0.45 - (0.45 - x) * 2.6); }));
        break;
    case Module::Delay: {
        // Five taps from x 0.08 to 0.92 with falling heights.
        const double heights[] = {0.95, 0.7, 0.5, 0.34, 0.22};
        for (int i = 0; i < 5; ++i) {
            const double x = 0.08 + i * 0.21;
            p.drawLine(f(x, 0.02), f(x, heights[i]));
        }
        break;
    }
    case Module::Reverb: {
        p.setPen(QPen(ink, 1.1));
        for (int i = 0; i < 26; ++i) {
            const double x = 0.04 + i * 0.036;
            // 26 lines from x 0.04 to 0.94 under an exponential decay. The sine term varies each
            // height between 75% and 100%, and the floor is 0.05.
            const double h = 0.95 * std::exp(-x * 2.6) * (0.75 + 0.25 * std::sin(i * 2.3));
            p.drawLine(f(x, 0.02), f(x, std::max(0.05, h)));
        }
        break;
    }
    case Module::Limiter:
        p.setPen(QPen(faint, 1, Qt::DashLine));
        p.drawLine(f(0, 0.68), f(1, 0.68));
        p.setPen(pen);
        // Tracks the input up to the dashed ceiling at 0.68, then stays flat.
        p.drawPath(curve(f, [](double x) { return std::min(x, 0.68); }));
        break;
    }
    p.restore();
}

} // namespace mkskin
