/*
 * Paints a level bar whose lit part grows from the left with the level, and keeps its accessible
 * value in step with it.
 */
#include "config/Level.h"

#include "config/ControlBitmaps.h"
#include "support/AccessibleControl.h"

#include <QPainter>

namespace qor::config {

TLevel::TLevel(QWidget* parent) : QWidget(parent), bitmap_(controlBitmap("BM_LEVELHOR"))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(140, 40);
    access::drawnControlClass(staticMetaObject.className());
    access::describe(this, QAccessible::Indicator, QStringLiteral("Level"));
    access::setValue(this, QStringLiteral("0 dB"), 0, -31, 12);
}

void TLevel::setLevel(int value)
{
    // An unchanged value skips both the repaint and the accessible update.
    if (value == level_ || value < -31 || value > 12)
        return;
    level_ = value;
    update();
    access::setValue(this, QStringLiteral("%1 dB").arg(value), value, -31, 12);
}

void TLevel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int x = litEdge();
    p.drawPixmap(QRect(0, 0, x, 20), bitmap_, bitmapRect(bitmap_, QRect(0, 0, x, 20)));
    // Left of litEdge comes from the bitmap's upper 20-pixel row, the rest from its lower row; for
    // example, level -31 gives edge 9, 0 gives 102 and 12 gives 138.
    p.drawPixmap(QRect(x, 0, 140 - x, 20), bitmap_, bitmapRect(bitmap_, QRect(x, 20, 140 - x, 20)));
}

}  // namespace qor::config
