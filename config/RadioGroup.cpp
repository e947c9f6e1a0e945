/*
 * Builds a captioned box of radio buttons, one per item, each registered in a QButtonGroup with
 * its item index as its id, so the group's checked id is the selected index. Buttons are renamed
 * whenever the box's object name changes, so their names always follow it. Selection goes through
 * radioIndex, and a negative result clears the selection.
 */
#include "config/RadioGroup.h"

#include "config/ConfigControls.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace qor::config {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        group_->addButton(b, i);
        buttons_.append(b);
    }
    nameButtons();
    connect(this, &QObject::objectNameChanged, this, &TRadioGroup::nameButtons);
}

void TRadioGroup::nameButtons()
{
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setObjectName(QStringLiteral("%1.%2").arg(objectName()).arg(i));
}

int TRadioGroup::itemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    index = radioIndex(index, count());
    if (index < 0) {
        if (QAbstractButton* b = group_->checkedButton()) {
            // An exclusive QButtonGroup refuses to uncheck its checked button, so exclusivity is
            // lifted just for the uncheck and then restored.
            group_->setExclusive(false);
            b->setChecked(false);
            group_->setExclusive(true);
        }
        return;
    }
    buttons_[index]->setChecked(true);
}

void TRadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    // Items share the room inside the frame evenly, as the classic radio group does.
    const QRect inner = contentsRect();
    const int n = std::max<int>(1, static_cast<int>(buttons_.size()));
    // For example, 3 items in a content height of 90 give step 30 and a top offset of (30 - 17) /
    // 2 = 6, so each 17-pixel button is centred in its share; below 17 per item, they overflow
    // instead of shrinking.
    const int step = std::max(17, inner.height() / n);
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(8, inner.top() + i * step + (step - 17) / 2, width() - 16, 17);
}

}  // namespace qor::config
