// The preset list's scroll bar: the elevator dragged, and the wheel over the list, a row
// a notch. The model keeps the offset within the list's ends and tells what to redraw.
#include "remote/TLQForm.h"

#include "panel/PresetList.h"

#include <QMouseEvent>
#include <QWheelEvent>

using namespace qor;

// The wheel over the preset rows, the scroll buttons or the elevator's track does
// what the scroll buttons do, a row a notch; it never selects a preset.
void TTLQForm::wheelEvent(QWheelEvent* e)
{
    QRect list = scrollUpButton->geometry() | scrollDownButton->geometry() |
                 QRect(elevator->x(), elevatorTop_, elevator->width(), elevatorBottom_ - elevatorTop_ + elevator->height());
    for (const TImageControl* row : presetRows)
        list |= row->geometry();
    if (!list.contains(e->position().toPoint())) {
        e->ignore();
        return;
    }
    e->accept();
    const int notches = listWheel_.take(e->angleDelta().y());
    if (notches != 0 && !busy() && !elevatorDrag_)
        model.scrollBy(-notches);
}

void TTLQForm::ElevatorMouseDown(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    elevatorDrag_ = true;
    elevatorDragTop_ = elevator->y();
    elevatorDragY_ = e->globalPosition().toPoint().y();
}

void TTLQForm::ElevatorMouseMove(QMouseEvent* e)
{
    if (!elevatorDrag_ || elevatorMoving_)
        return;
    elevatorMoving_ = true;
    const int c = elevatorDragTop_ + (e->globalPosition().toPoint().y() - elevatorDragY_);
    model.scrollTo(presetlist::offsetForElevator(c, elevatorTop_, elevatorBottom_));
    elevatorMoving_ = false;
}

void TTLQForm::ElevatorMouseUp(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    elevatorDrag_ = false;
    PlaceElevator();
}
