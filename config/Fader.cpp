/*
 * Draws a vertical fader from a track and a knob bitmap and turns left-button drags into positions
 * of the inherited value control. The knob's top maps linearly from the position: max_ puts it at
 * the top, and lower positions move it down over the height left below the knob.
 */
#include "config/Fader.h"

#include "config/ControlBitmaps.h"

#include <QMouseEvent>
#include <QPainter>

namespace qor::config {

TFader::TFader(QWidget* parent)
    : TValueControl(255, parent), slot_(controlBitmap("BM_SLOT")), slider_(controlBitmap("BM_SLIDER"))
{
    resize(40, 120);
}

int TFader::travel() const
{
    const int t = height() - bitmapSize(slider_).height();
    return t > 0 ? t : 1;  // a fader shorter than its knob still divides safely
}

int TFader::knobTop() const
{
    return (max_ - position_) * (height() - bitmapSize(slider_).height()) / range_;
}

QRect TFader::knobRect() const
{
    return QRect(width() / 2 - bitmapSize(slider_).width() / 4, knobTop(), 20, 15);
}

void TFader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // The track bitmap holds two 40x120 frames side by side, and the right one is drawn while
    // focused.
    p.drawPixmap(QRect(0, 0, 40, 120), slot_, bitmapRect(slot_, QRect(focused_ ? 40 : 0, 0, 40, 120)));
    p.drawPixmap(knobRect(), slider_, bitmapRect(slider_, QRect(0, 0, 20, 15)));
}

void TFader::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // Keeps the distance from the press point to the knob's top, so the knob does not jump to the
    // pointer.
    grabOffset_ = knobTop() - event->position().toPoint().y();
    dragging_ = true;
    event->accept();
}

void TFader::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    if (!(event->buttons() & Qt::LeftButton)) {
        dragging_ = false;
        return;
    }
    const int y = event->position().toPoint().y() + grabOffset_;
    // The inverse of knobTop: y 0 gives max_, and y equal to travel() gives max_ - range_.
    dragTo(max_ - y * range_ / travel());
}

void TFader::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    event->accept();
}

}  // namespace qor::config
