#pragma once
// A mouse wheel turned over a point of a widget. Qt keeps a wheel event sent by a
// program at its receiver (only the window system's travel on to the parents), so
// send it to the widget that takes it: a knob, or the window its controls pass it to.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

// delta: 120 a notch, positive turned away from the user; p in receiver's coordinates.
// True when the receiver took the event.
inline bool turnWheel(QWidget* receiver, QPoint p, int delta)
{
    QWheelEvent e(QPointF(p), receiver->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(receiver, &e);
    return e.isAccepted();
}
