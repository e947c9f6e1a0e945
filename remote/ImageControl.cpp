/*
 * A widget that paints one cached pixmap and passes mouse events to optional callbacks. The pixmap
 * is either cut out of a skin bitmap or drawn on by callers. drawFrom and paintOnPicture both end
 * in a repaint, and until a picture exists paintEvent draws nothing.
 */
#include "remote/ImageControl.h"

#include "support/AccessibleControl.h"

#include <QMouseEvent>
#include <QPainter>

TImageControl::TImageControl(QWidget* parent, const QRect& rect) : QWidget(parent), skinRect_(rect)
{
    setGeometry(rect);
    // With no background fill, the parent shows through until a picture exists.
    setAttribute(Qt::WA_NoSystemBackground);
    // The window says what each one is (qor::access::describe).
    qor::access::drawnControlClass(staticMetaObject.className());
}

void TImageControl::drawFrom(const QPixmap& bitmap)
{
    // Cuts from the creation rectangle rather than the current position, so a moved control keeps
    // its cut-out.
    drawFrom(bitmap, skinRect_.topLeft());
}

void TImageControl::drawFrom(const QPixmap& bitmap, QPoint origin)
{
    // At the bitmap's own density: the part of a 2x skin picture keeps all its
    // pixels (and text drawn on it later is as sharp), none scaled.
    const qreal dpr = bitmap.devicePixelRatio();
    QPixmap pm(size() * dpr);
    pm.setDevicePixelRatio(dpr);
    // The black fill covers any part of the control that lies beyond the bitmap. Drawing at
    // -origin, in logical units, puts the bitmap's point origin at the control's top-left corner.
    pm.fill(Qt::black);
    {
        QPainter p(&pm);
        p.drawPixmap(-origin, bitmap);
    }
    setPicture(pm);
}

void TImageControl::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

void TImageControl::paintOnPicture(const std::function<void(QPainter&)>& paint)
{
    // With no picture yet, starts from a transparent one at the widget's own density, so anything
    // painted lies over the parent.
    if (picture_.isNull()) {
        const qreal dpr = devicePixelRatioF();
        picture_ = QPixmap(size() * dpr);
        picture_.setDevicePixelRatio(dpr);
        picture_.fill(Qt::transparent);
    }
    {
        QPainter p(&picture_);
        paint(p);
    }
    update();
}

void TImageControl::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

void TImageControl::mousePressEvent(QMouseEvent* e)
{
    // A set callback replaces the default handling; with none, the event goes to QWidget, and the
    // three handlers below work the same way.
    if (onMouseDown)
        onMouseDown(this, e);
    else
        QWidget::mousePressEvent(e);
}

void TImageControl::mouseMoveEvent(QMouseEvent* e)
{
    if (onMouseMove)
        onMouseMove(this, e);
    else
        QWidget::mouseMoveEvent(e);
}

void TImageControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (onMouseUp)
        onMouseUp(this, e);
    else
        QWidget::mouseReleaseEvent(e);
}

void TImageControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (onDoubleClick)
        onDoubleClick(this, e);
    else
        QWidget::mouseDoubleClickEvent(e);
}
