#include "config/StartForm.h"

#include "config/DialogFont.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace qor::config {

TStartForm::TStartForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("StartForm"));
    setWindowTitle(QStringLiteral("Processing"));
    setFont(dialogFont());
    setFixedSize(328, 65);
    setModal(false);
    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setGeometry(8, 16, 313, 17);
    Label7->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 40, 313, 16);
    ProgressBar1->setTextVisible(false);
}

void TStartForm::start(const QString& text, int maximum)
{
    Label7->setText(text);
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(0);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), frameSize());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    show();
    raise();
}

void TStartForm::setPosition(int position)
{
    ProgressBar1->setValue(position);
}

void TStartForm::finish()
{
    hide();
}

}  // namespace qor::config
