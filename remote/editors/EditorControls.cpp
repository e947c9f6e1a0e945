/*
 * A plain widget that paints its picture and hands its mouse events to optional callbacks. An
 * unset callback makes that event do nothing, and the wheel is handed on as whole notches.
 */
#include "remote/editors/EditorControls.h"

#include "support/AccessibleControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace qor::editors {

EditorControl::EditorControl(QWidget* parent, const QRect& rect) : QWidget(parent)
{
    setGeometry(rect);
    // Without focus, keys stay with the editor window, which moves its own key control with Tab.
    setFocusPolicy(Qt::NoFocus);
    // The editor says what each one is (qor::access::describe).
    access::drawnControlClass(staticMetaObject.className());
}

void EditorControl::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    // repaint() draws at once, so the picture is on screen before the call returns.
    repaint();
}

void EditorControl::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;  // not drawn yet: the background shows through
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

void EditorControl::mousePressEvent(QMouseEvent* e)
{
    if (onDown) onDown(e);
}

void EditorControl::mouseMoveEvent(QMouseEvent* e)
{
    if (onMove) onMove(e);
}

void EditorControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (onUp) onUp(e);
}

void EditorControl::wheelEvent(QWheelEvent* e)
{
    if (!onWheel) {
        // Ignoring the event lets Qt pass it on to the parent window.
        e->ignore();
        return;
    }
    e->accept();
    // A zero count, less than one notch, calls nothing.
    if (const int notches = wheel_.take(e->angleDelta().y()))
        onWheel(notches);
}

} // namespace qor::editors
