// TPassChangeForm: stores a new access password (entered twice); the old one
// is not asked for.
#pragma once

#include "config/maintenance/PasswordStore.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qor {

class MessageBoxes;

class TPassChangeForm : public QDialog {
    Q_OBJECT
public:
    explicit TPassChangeForm(const PasswordStore& store, QWidget* parent = nullptr);

    void setMessageBoxes(MessageBoxes* boxes) { boxes_ = boxes; }

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    void BitBtn1Click();

    PasswordStore store_;
    MessageBoxes* boxes_;
};

} // namespace qor
