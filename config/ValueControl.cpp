/*
 * Holds the bounds, position, focus look, keyboard and wheel input of the drawn value controls;
 * TKnob adds mouse dragging and its own Enabled. Every change of position or bounds repaints and
 * fires OnChange, and the constructor's handler on OnChange keeps the accessible value in step.
 */
#include "config/ValueControl.h"

#include "support/AccessibleControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

namespace qor::config {

TValueControl::TValueControl(int max, QWidget* parent) : QWidget(parent), max_(max), range_(max)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A slider to a screen reader; the window names it and may say its value in words.
    // Connected first, so that a window's own handler can replace the plain number.
    access::drawnControlClass(staticMetaObject.className());
    access::describe(this, QAccessible::Slider, QString());
    access::setValue(this, QString::number(position_), position_, min_, max_);
    connect(this, &TValueControl::OnChange, this,
            [this] { access::setValue(this, QString::number(position_), position_, min_, max_); });
}

// Min wins when the bounds are crossed: with Min 10 and Max 5, a value of 7 becomes 5 and then 10.
int TValueControl::clampPosition(int value) const
{
    if (value > max_)
        value = max_;
    if (value < min_)
        value = min_;
    return value;
}

void TValueControl::recomputeRange()
{
    // Never zero, because TPoti divides the pointer angle by it.
    range_ = std::abs(max_ - min_);
    if (range_ == 0)
        range_ = 1;
}

void TValueControl::setPosition(int value)
{
    // This blocks calls from code as well: a knob with Enabled 0 keeps its position.
    if (!inputEnabled())
        return;
    value = clampPosition(value);
    if (value == position_)
        return;
    position_ = value;
    update();
    emit OnChange(this);
}

void TValueControl::setMin(int value)
{
    // Bounds change even while input is off; OnChange fires even if Position stays.
    if (value == min_)
        return;
    min_ = value;
    recomputeRange();
    if (position_ < min_)
        position_ = min_;
    update();
    emit OnChange(this);
}

void TValueControl::setMax(int value)
{
    if (value == max_)
        return;
    max_ = value;
    recomputeRange();
    if (position_ > max_)
        position_ = max_;
    update();
    emit OnChange(this);
}

void TValueControl::dragTo(int value)
{
    // Unlike setPosition, this does not skip an unchanged value, so each drag move fires OnChange.
    position_ = clampPosition(value);
    update();
    emit OnChange(this);
}

void TValueControl::keyPressEvent(QKeyEvent* event)
{
    if (!inputEnabled()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: setPosition(position_ + 1); break;
    case Qt::Key_Down:
    case Qt::Key_Left: setPosition(position_ - 1); break;
    case Qt::Key_PageUp: setPosition(position_ + 10); break;
    case Qt::Key_PageDown: setPosition(position_ - 10); break;
    // Home goes to Max and End to Min.
    case Qt::Key_Home: setPosition(max_); break;
    case Qt::Key_End: setPosition(min_); break;
    default: event->ignore(); return;
    }
    event->accept();
}

void TValueControl::wheelEvent(QWheelEvent* event)
{
    if (!inputEnabled()) {
        event->ignore();
        return;
    }
    // The event is taken even when it yields no step, so the wheel does not scroll a parent.
    event->accept();
    // A control held by the mouse follows the pointer alone.
    const int notches = wheel_.take(event->angleDelta().y());
    if (notches != 0 && !dragging_)
        setPosition(position_ + notches);
}

void TValueControl::focusInEvent(QFocusEvent* event)
{
    focused_ = true;
    update();
    QWidget::focusInEvent(event);
}

void TValueControl::focusOutEvent(QFocusEvent* event)
{
    focused_ = false;
    update();
    QWidget::focusOutEvent(event);
}

TKnob::TKnob(int max, int resolution, QWidget* parent) : TValueControl(max, parent), resolution_(resolution) {}

void TKnob::setPotEnabled(int value)
{
    // Repaints and fires OnChange even when the value does not change.
    enabled_ = value;
    update();
    emit OnChange(this);
}

void TKnob::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // A drag starts even while disabled; mouseMoveEvent then ignores it.
    dragging_ = true;
    anchor_ = event->position().toPoint();
    event->accept();
}

void TKnob::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_ || !enabled_)
        return;
    if (!(event->buttons() & Qt::LeftButton)) {
        dragging_ = false;
        return;
    }
    const int x = event->position().toPoint().x();
    // A Resolution below 1 would divide by zero; treat it as one pixel a step.
    const int steps = (x - anchor_.x()) / (resolution_ > 0 ? resolution_ : 1);
    if (steps != 0)
        anchor_.setX(x);
    dragTo(position_ + steps);
}

void TKnob::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    event->accept();
}

}  // namespace qor::config
