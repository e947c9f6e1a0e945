#include "config/maintenance/Passchangeu.h"

#include "config/maintenance/MessageBoxes.h"
#include "config/maintenance/PasswordCodec.h"
#include "config/maintenance/StarEcho.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace qor {

namespace {

QLineEdit* passwordEdit(QWidget* parent, const char* name, int y)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(128, y, 121, 21);
    ShowStarsFor(e);
    // Only what the stored form can hold: 18 characters of Latin-1.
    e->setMaxLength(MaxPasswordLength);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x{0001}-\\x{00FF}]*")), e));
    return e;
}

} // namespace

TPassChangeForm::TPassChangeForm(const PasswordStore& store, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      store_(store),
      boxes_(&MessageBoxes::standard())
{
    setObjectName(QStringLiteral("PassChangeForm"));
    setWindowTitle(QStringLiteral("Change Password"));
    setFixedSize(265, 127);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(0, 0, 265, 81);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* l1 = new QLabel(QStringLiteral("new Password"), panel);
    l1->move(16, 24);
    l1->adjustSize();
    auto* l2 = new QLabel(QStringLiteral("new Password again"), panel);
    l2->move(16, 56);
    l2->adjustSize();
    Edit1 = passwordEdit(panel, "Edit1", 16);
    Edit2 = passwordEdit(panel, "Edit2", 48);

    // A desktop font wider than the one the dialog was drawn for would put the edits
    // over the end of "new Password again": the edits then move right, and the window
    // grows by as much.
    const int shift = std::max(0, l2->x() + std::max(l1->width(), l2->width()) + 4 - Edit1->x());
    if (shift > 0) {
        Edit1->move(Edit1->x() + shift, Edit1->y());
        Edit2->move(Edit2->x() + shift, Edit2->y());
        panel->resize(panel->width() + shift, panel->height());
        setFixedSize(width() + shift, height());
    }

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(32, 96, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TPassChangeForm::BitBtn1Click);

    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(160, 96, 75, 25);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->move(b->x() + shift / 2, b->y());

    Edit1->setFocus();
}

void TPassChangeForm::BitBtn1Click()
{
    const QString caption = QStringLiteral("Change Password");
    if (Edit1->text() != Edit2->text()) {
        boxes_->stop(this, QStringLiteral("Password 1 is not equal Password 2! Password not changed!"), caption);
    } else if (store_.change(Edit1->text())) {
        boxes_->information(this, QStringLiteral("Password changed!"), caption);
    } else {
        // Saying "changed" here would leave the user with a password that
        // does not work at the next start.
        boxes_->stop(this, QStringLiteral("Cannot write %1! Password not changed!").arg(store_.path()), caption);
    }
    accept();
}

} // namespace qor
