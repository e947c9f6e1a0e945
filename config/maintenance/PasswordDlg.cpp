/*
 * Builds the start-up password dialog and decides it. OK asks the PasswordStore, which reads the
 * stored value anew on each call. The right text accepts; anything else shows a stop box and then
 * rejects, so a single wrong try closes the dialog.
 */
#include "config/maintenance/PasswordDlg.h"

#include "config/maintenance/MessageBoxes.h"
#include "config/maintenance/StarEcho.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qor {

TPasswordDlg::TPasswordDlg(const PasswordStore& store, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      store_(store),
      boxes_(&MessageBoxes::standard())
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("REZorerove Configuration"));
    setFixedSize(233, 93);

    auto* label = new QLabel(QStringLiteral("Enter Password:"), this);
    label->move(8, 9);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setGeometry(8, 27, 217, 21);
    // No length limit or validator here: characters typed past the stored password still pass,
    // because the check only looks at the start.
    ShowStarsFor(Password);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(24, 56, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(136, 56, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    Password->setFocus();
}

void TPasswordDlg::OKBtnClick()
{
    if (store_.accepts(Password->text())) {
        accept();
        return;
    }
    boxes_->stop(this, QStringLiteral("Wrong Password"), QStringLiteral("Password"));
    reject();
}

} // namespace qor
