#include "remote/FitText.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

namespace qor {

namespace {

constexpr double MinPoints = 6.0;

} // namespace

void fitLabelFont(QLabel* label)
{
    QFont f = label->font();
    const QRect room(0, 0, label->width(), label->height());
    const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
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
    QFont f = box->font();
    const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                          box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) + 2;
    const int room = box->width() - indicator;
    while (QFontMetrics(f).horizontalAdvance(box->text()) > room && f.pointSizeF() > MinPoints)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    box->setFont(f);
}

} // namespace qor
