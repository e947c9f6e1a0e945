/*
 * Shrinks a label's or a check box's font in half-point steps until its text fits the control,
 * stopping at MinPoints.
 */
#include "remote/FitText.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>

namespace qor {

namespace {

constexpr double MinPoints = 6.0;

} // namespace

void fitLabelFont(QLabel* label)
{
    QFont f = label->font();
    const QRect room(0, 0, label->width(), label->height());
    const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
    // The text is measured with boundingRect inside the label's own size, using the label's wrap
    // setting. The font is set only once, after the loop.
    while (f.pointSizeF() > MinPoints) {
        const QRect need = QFontMetrics(f).boundingRect(room, flags, label->text());
        if (need.width() <= room.width() && need.height() <= room.height())
            break;
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    label->setFont(f);
}

void fitCheckBoxFont(QCheckBox* box)
{
    // The style's own size hint: tick, spacing, text and the margins it keeps.
    QFont f = box->font();
    // The font is applied at every step because sizeHint is computed from the box's current font.
    while (box->sizeHint().width() > box->width() && f.pointSizeF() > MinPoints) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        box->setFont(f);
    }
}

} // namespace qor
