// TPasswordDlg: asks for the access password at start-up. Closes with OK only
// for the right password; anything else ends the program.
#pragma once

#include "config/maintenance/PasswordStore.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qor {

class MessageBoxes;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(const PasswordStore& store, QWidget* parent = nullptr);

    void setMessageBoxes(MessageBoxes* boxes) { boxes_ = boxes; }

    QLineEdit* Password;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void OKBtnClick();

    PasswordStore store_;
    MessageBoxes* boxes_;
};

} // namespace qor
