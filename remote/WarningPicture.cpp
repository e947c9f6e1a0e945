/*
 * Paints two pictures in code and returns each as a fresh pixmap at a fixed size: the warning
 * triangle with an exclamation mark, and the program icon with a knob.
 */
#include "remote/WarningPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace qor {

QPixmap warningPicture()
{
    QPixmap pm(100, 90);
    // The transparent fill keeps the area outside the triangle see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(50, 4);
    tri.lineTo(96, 86);
    tri.lineTo(4, 86);
    tri.closeSubpath();
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 0));
    p.drawPath(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Both the bar (x 45 to 55) and the dot (x 44 to 56) are centred on x = 50, the apex, and the
    // dot ends at y 80, inside the base at 86.
    p.drawRoundedRect(QRectF(45, 28, 10, 36), 4, 4);
    p.drawEllipse(QRectF(44, 68, 12, 12));
    return pm;
}

QPixmap programIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(40, 44, 52));
    // The 0.5 offset puts the 1-pixel pen on pixel centres, so the outline stays sharp.
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 5, 5);
    // A knob with a lit pointer: the panel's own look.
    p.setBrush(QColor(150, 155, 165));
    p.drawEllipse(QRectF(6, 6, 20, 20));
    p.setPen(QPen(QColor(255, 170, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(22, 9));
    return pm;
}

} // namespace qor
