/*
 * A fixed-size warning dialog with the drawn warning picture, a message, an OK button and a "don't
 * show this message again" check box. The constructor lays out every child at fixed coordinates.
 * Each showing runs FormShow, which clears the box and focuses OK. After the dialog closes, the
 * caller reads dontShowAgain().
 */
#include "remote/WarnOkForm.h"

#include "remote/FitText.h"
#include "remote/WarningPicture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TWarnOkForm::TWarnOkForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("WarnOkForm");
    setWindowTitle("Warning");
    setFixedSize(312, 154);
    move(192, 107);

    Image1 = new QLabel(this);
    Image1->setGeometry(8, 8, 105, 97);
    Image1->setPixmap(qor::warningPicture());
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    CheckBox1 = new QCheckBox("don't show this message again", this);
    CheckBox1->setGeometry(8, 120, 177, 17);

    Button1 = new QPushButton("&OK", this);
    Button1->setGeometry(184, 112, 105, 33);
    // As the default button, OK is what Enter presses.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    Label1 = new QLabel("This function requires special attention. Please refer to corresponding section of user "
                        "manual!",
                        this);
    Label1->setGeometry(128, 8, 176, 80);
    Label1->setWordWrap(true);
    QFont f = Label1->font();
    f.setPointSize(12);
    Label1->setFont(f);
    // The 12-point size is set first so that the fitting starts from it.
    qor::fitLabelFont(Label1);
    qor::fitCheckBoxFont(CheckBox1);
}

bool TWarnOkForm::dontShowAgain() const
{
    return CheckBox1->isChecked();
}

void TWarnOkForm::showEvent(QShowEvent* e)
{
    // FormShow runs before the base handler, so the box is already cleared when the dialog
    // appears.
    FormShow();
    QDialog::showEvent(e);
}

void TWarnOkForm::FormShow()
{
    // Every showing starts unticked.
    CheckBox1->setChecked(false);
    Button1->setFocus();
}
