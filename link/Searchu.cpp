/*
 * Builds the search window with fixed pixel geometry: a read-only log, a question label and Yes/No
 * buttons. The search fills the log through clearLog and addLog. Button clicks end the modal loop
 * with mrYes or mrNo, and askContinue centres the window and runs it.
 */
#include "link/Searchu.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

TSearchForm::TSearchForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Search COM-Port"));
    setFixedSize(463, 272);
    setModal(true);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(8, 8, 449, 201);
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Label1 = new QLabel(QStringLiteral("No QOR digital connected! Continue?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont f = Label1->font();
    f.setPixelSize(13);
    Label1->setFont(f);
    Label1->setGeometry(8, 214, 449, 20);

    BitBtn1 = new QPushButton(QStringLiteral("&Yes"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(140, 240, 75, 25);
    BitBtn2 = new QPushButton(QStringLiteral("&No"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(248, 240, 75, 25);
    // done() ends exec() with the button's code, which askContinue then compares against mrNo.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrNo); });
}

void TSearchForm::clearLog()
{
    Memo->clear();
}

void TSearchForm::addLog(const QString& line)
{
    Memo->appendPlainText(line);
}

bool TSearchForm::askContinue()
{
    // Without a primary screen the window stays where it is.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    // Closing the window by its title bar or Escape rejects with 0, which is not mrNo, so that
    // also counts as going on.
    return exec() != mrNo;
}
