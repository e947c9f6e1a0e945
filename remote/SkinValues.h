// Values of a skin file, parsed the way the skin format spells them:
// a rectangle "x1,y1,x2,y2" with inclusive corners, a point "x,y", an
// integer or a real scanned from the start of a string.
//
// A value scanned like "%d,%d,%d,%d" stops at the first number it cannot
// read; the numbers it failed to give keep the default passed in, so a short
// or broken value never leaves a coordinate undefined.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace qor {

struct SkinRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    int left() const { return x1; }
    int top() const { return y1; }
    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
    // QRect's corners are inclusive as well.
    QRect toQRect() const { return QRect(QPoint(x1, y1), QPoint(x2, y2)); }
    // The part inside a window of the given size; a rectangle wholly outside
    // it (or turned inside out) becomes an empty one at 0,0. A control never
    // needs pixels beyond its window's bitmap, and a skin that asks for a
    // screenful of them must not cost gigabytes.
    SkinRect cutTo(QSize window) const;

    // "57,19,96,49"; numbers missing or broken keep def's.
    static SkinRect parse(const QString& text, const SkinRect& def);
    static SkinRect parse(const QString& text, const QString& def);
    friend bool operator==(const SkinRect&, const SkinRect&) = default;
};

struct SkinPoint {
    int x = 0, y = 0;

    QPoint toQPoint() const { return QPoint(x, y); }

    // "741,71"; numbers missing or broken keep def's.
    static SkinPoint parse(const QString& text, const SkinPoint& def);
    static SkinPoint parse(const QString& text, const QString& def);
    friend bool operator==(const SkinPoint&, const SkinPoint&) = default;
};

// Scans up to count integers separated by single commas ("%d,%d,..."), blanks
// allowed before each number. Fills out[0..] in order and returns how many it
// read; the rest of out is left untouched.
int scanInts(const QString& text, int* out, int count);

// "%d" of a string: the leading integer, or def.
int scanInt(const QString& text, int def);

// "%f" of a string: the leading decimal fraction, or def.
float scanFloat(const QString& text, float def);

} // namespace qor
