/*
 * A fixed-size warning dialog that asks Yes or No with the drawn warning picture and a message.
 * Yes ends the dialog with ResultYes (6) and No with ResultNo (7), so a caller of exec() can tell
 * both from a window-system close.
 */
#include "remote/WarnYesNoForm.h"

#include "remote/FitText.h"
#include "remote/WarningPicture.h"

#include <QLabel>
#include <QPushButton>

TWarnYesNoForm::TWarnYesNoForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("WarnYesNoForm");
    setWindowTitle("Warning");
    setFixedSize(315, 156);
    move(226, 276);

    Image1 = new QLabel(this);
    Image1->setGeometry(8, 8, 105, 97);
    Image1->setPixmap(qor::warningPicture());
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    Button1 = new QPushButton("&Yes", this);
    Button1->setGeometry(40, 112, 105, 33);
    // done() ends exec(), which then returns ResultYes.
    connect(Button1, &QPushButton::clicked, this, [this] { done(ResultYes); });

    Button2 = new QPushButton("&No", this);
    Button2->setGeometry(168, 112, 105, 33);
    // No is the default, so Enter declines rather than goes on.
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, [this] { done(ResultNo); });

    Label1 = new QLabel("All parameters of selectetd preset will be replaced! Do you want to continue?", this);
    Label1->setGeometry(128, 16, 185, 89);
    Label1->setWordWrap(true);
    QFont f = Label1->font();
    f.setPointSize(12);
    Label1->setFont(f);
    qor::fitLabelFont(Label1);
}
