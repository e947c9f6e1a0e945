#include "support/FocusFrame.h"

#include <QPainter>

namespace qor {

FocusFrame::FocusFrame(QWidget* window) : QWidget(window)
{
    // Pointer input goes through to the control under the frame.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusFrame::frame(const QRect& target)
{
    if (target.isEmpty()) {
        hide();
        return;
    }
    setGeometry(target.adjusted(-Width, -Width, Width, Width) & parentWidget()->rect());
    // Only the frame is drawn; the control inside shows through.
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(Width, Width, -Width, -Width))));
    raise();
    show();
    update();
}

void FocusFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Colour);
}

} // namespace qor
