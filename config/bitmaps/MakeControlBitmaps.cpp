// Draws the custom controls' bitmaps (our own artwork) into PNG files for the
// resource file next to it, each also drawn at twice the pixels (NAME@2x.png)
// for high-density screens. Run once after changing the artwork:
//   build/bin/make_control_bitmaps config/bitmaps
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

const QColor Face(0xEF, 0xEF, 0xEF);  // the window face of the default style

// The scale every picture is drawn at: 1, or 2 for the @2x files. The artwork
// paints in the same coordinates at both, so the 2x files are drawn, not enlarged.
int scale = 1;

QImage blank(int w, int h, const QColor& fill = Face)
{
    QImage img(w * scale, h * scale, QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    img.fill(fill);
    return img;
}

// A knob disc in a 30 x 30 cell at (x0, 0). `focus` draws a focus ring,
// `disabled` a paler face.
void drawKnob(QPainter& p, int x0, bool focus, bool disabled)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF cell(x0, 0, 30, 30);
    if (focus) {
        p.setPen(QPen(QColor(0x30, 0x60, 0xC0), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(cell.adjusted(1, 1, -1, -1));
    }
    QRadialGradient g(cell.center() - QPointF(4, 4), 14);
    if (disabled) {
        g.setColorAt(0, QColor(0xF4, 0xF4, 0xF2));
        g.setColorAt(1, QColor(0xC8, 0xC6, 0xC0));
    } else {
        g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        g.setColorAt(1, QColor(0xA8, 0xA8, 0xA8));
    }
    p.setBrush(g);
    p.setPen(QPen(disabled ? QColor(0xA0, 0xA0, 0xA0) : QColor(0x60, 0x60, 0x60), 1));
    p.drawEllipse(cell.adjusted(3.5, 3.5, -3.5, -3.5));
    p.restore();
}

// Scale marks around a knob cell: lower left, top and lower right.
void drawScale(QPainter& p, int x0)
{
    p.save();
    p.setPen(QColor(0x80, 0x80, 0x80));
    for (int i = 0; i <= 6; ++i) {
        const double a = 2.3561945 + i * 4.712389 / 6;
        const double cx = x0 + 15, cy = 15;
        p.drawPoint(QPointF(cx + std::cos(a) * 14, cy + std::sin(a) * 14));
    }
    p.restore();
}

QImage poti()
{
    QImage img = blank(120, 30);
    QPainter p(&img);
    for (int i = 0; i < 4; ++i) {
        drawScale(p, i * 30);
        drawKnob(p, i * 30, i == 1 || i == 3, i >= 2);
    }
    return img;
}

// Pre-rendered knob frames 0..53 over a 270 degree sweep; `first` is the
// first frame of the strip (0 for "LINKS", 27 for "RECHTS").
QImage poti2Strip(int first)
{
    QImage img = blank(837, 30);
    QPainter p(&img);
    for (int i = 0; i < 27; ++i) {
        const int x0 = i * 31;
        drawScale(p, x0);
        drawKnob(p, x0, false, false);
        const double a = 2.3561945 + (first + i) * 4.712389 / 53;
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(0xB0, 0x20, 0x20), 2));
        p.drawLine(QPointF(x0 + 15, 15), QPointF(x0 + 15 + std::cos(a) * 9, 15 + std::sin(a) * 9));
    }
    return img;
}

QImage slot()
{
    QImage img = blank(80, 120);
    QPainter p(&img);
    for (int i = 0; i < 2; ++i) {
        const int x0 = i * 40;
        if (i == 1) {
            p.setPen(QPen(QColor(0x30, 0x60, 0xC0), 1, Qt::DotLine));
            p.drawRect(x0 + 1, 1, 37, 117);
        }
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(QColor(0x40, 0x40, 0x40));
        p.drawRect(x0 + 18, 7, 3, 105);
        p.setPen(QColor(0x90, 0x90, 0x90));
        for (int y = 7; y <= 112; y += 15) {
            p.drawLine(x0 + 8, y, x0 + 13, y);
            p.drawLine(x0 + 26, y, x0 + 31, y);
        }
    }
    return img;
}

QImage slider()
{
    QImage img = blank(40, 15);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 15);
    g.setColorAt(0, QColor(0xF0, 0xF0, 0xF0));
    g.setColorAt(1, QColor(0x90, 0x90, 0x90));
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(g);
    p.drawRect(0, 0, 19, 14);
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.drawLine(2, 7, 17, 7);
    return img;
}

QImage levelHor()
{
    QImage img = blank(140, 40, QColor(0x20, 0x20, 0x20));
    QPainter p(&img);
    // Segments of 3 pixels (one dB each), 0 dB at x 102.
    for (int x = 9; x + 2 < 140; x += 3) {
        const int db = (x - 102) / 3;
        QColor lit = db < -6 ? QColor(0x20, 0xD0, 0x30) : db < 0 ? QColor(0xF0, 0xD0, 0x20) : QColor(0xF0, 0x30, 0x20);
        QColor dark = lit.darker(350);
        p.fillRect(x, 2, 2, 16, lit);
        p.fillRect(x, 22, 2, 16, dark);
    }
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    for (const int s : {1, 2}) {
        scale = s;
        const struct {
            const char* name;
            QImage image;
        } files[] = {{"BM_POTI", poti()},   {"LINKS", poti2Strip(0)},  {"RECHTS", poti2Strip(27)},
                     {"BM_SLOT", slot()},   {"BM_SLIDER", slider()},   {"BM_LEVELHOR", levelHor()}};
        for (const auto& f : files) {
            const QString suffix = s == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
            const QString path = out.filePath(QString::fromLatin1(f.name) + suffix);
            if (!f.image.save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
