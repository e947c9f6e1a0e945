#include "config/Poti2.h"

#include "config/ControlBitmaps.h"

#include <QPainter>

#include <algorithm>

namespace qor::config {

TPoti2::TPoti2(QWidget* parent)
    : TKnob(53, 2, parent), left_(controlBitmap("LINKS")), right_(controlBitmap("RECHTS"))
{
    resize(30, 30);
}

int TPoti2::frameIndex() const
{
    const long long f = (static_cast<long long>(position_ - min_) * 54) / (range_ + 1);
    // A position left outside a moved bound must not pick a frame off the strips.
    return static_cast<int>(std::clamp<long long>(f, 0, 53));
}

void TPoti2::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int f = frameIndex();
    if (f < 27)
        p.drawPixmap(rect(), left_, bitmapRect(left_, QRect(31 * f, 0, 30, 30)));
    else
        p.drawPixmap(rect(), right_, bitmapRect(right_, QRect(31 * (f - 27), 0, 30, 30)));
}

}  // namespace qor::config
