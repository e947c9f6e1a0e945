#include "config/StartForm.h"

#include "config/DialogFont.h"

#include <QGuiApplication>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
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
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(126, 64, 75, 25);
    CancelButton->setAutoDefault(false);
    CancelButton->hide();
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        cancelRequested_ = true;
        CancelButton->setEnabled(false);
    });
}

void TStartForm::setCancellable(bool on)
{
    cancelRequested_ = false;
    CancelButton->setEnabled(true);
    CancelButton->setVisible(on);
    setFixedSize(328, on ? 97 : 65);
}

void TStartForm::setText(const QString& text)
{
    Label7->setText(text);
}

void TStartForm::reject()
{
    // Escape: the same as Cancel while the unit is waited for; otherwise the
    // window stays until its transfer ends.
    if (CancelButton->isVisible() && CancelButton->isEnabled())
        CancelButton->click();
}

void TStartForm::closeEvent(QCloseEvent* event)
{
    // Closed while the unit is waited for: taken as Cancel.
    if (CancelButton->isVisible()) {
        reject();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TStartForm::start(const QString& text, int maximum)
{
    setCancellable(false);
    // Over a modal window (the firmware update's) a window that is not modal
    // itself takes no input: its Cancel button would be dead.
    const QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality modality = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != modality) {
        hide();
        setWindowModality(modality);
    }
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
    setCancellable(false);
    hide();
}

}  // namespace qor::config
