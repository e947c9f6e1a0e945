#include "config/Poti.h"

#include "config/ControlBitmaps.h"

#include <QPainter>

#include <cmath>

namespace qor::config {

TPoti::TPoti(QWidget* parent) : TKnob(100, 1, parent), bitmap_(controlBitmap("BM_POTI"))
{
    resize(30, 30);
}

QPoint TPoti::pointerPoint() const
{
    // 270 degrees clockwise from the lower left; the angle is kept in single
    // precision so the pointer lands on the same pixels as the original knob.
    const float angle = static_cast<float>((position_ - min_) * 4.712389 / range_ + 2.3561945);
    const int w = width(), h = height();
    const int x = static_cast<int>(std::trunc(std::cos(static_cast<double>(angle)) * (w / 3) + w / 2));
    const int y = static_cast<int>(std::trunc(std::sin(static_cast<double>(angle)) * (h / 3) + h / 2));
    return {x, y};
}

void TPoti::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    int frame = enabled_ ? 0 : 2;
    if (focused_)
        ++frame;
    p.drawPixmap(rect(), bitmap_, bitmapRect(bitmap_, QRect(frame * 30, 0, 30, 30)));
    p.setPen(Qt::black);
    p.drawLine(QPoint(width() / 2, height() / 2), pointerPoint());
}

}  // namespace qor::config
