// TRadioGroup: a captioned box of radio buttons addressed by item index; an
// index beyond the last item selects the last one. Its buttons are named after it,
// "<group name>.<index>" (tests find them by these names).
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace qor::config {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const;
    void setItemIndex(int index);
    int count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* button(int i) const { return buttons_.at(i); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void nameButtons();

    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
};

}  // namespace qor::config
