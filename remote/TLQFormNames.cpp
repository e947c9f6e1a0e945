// Renaming in the main window: the preset's name field (a double click or the rename
// button) and the card holder's (a double click); Enter keeps the new name, Escape drops it.
// The name box's tooltip tells the last request.
#include "remote/TLQForm.h"
#include "support/VisibleText.h"

#include <QLineEdit>
#include <QTime>

using namespace qor;

void TTLQForm::StartNameEdit(QWidget* label)
{
    if (label == nameLabel) {
        if (!current())
            return;  // nothing to rename
        nameEdit->show();
        nameEdit->raise();
        nameEdit->setFocus();
        nameEdit->selectAll();
    } else if (label == holderLabel) {
        holderEdit->setText(QString::fromLatin1(memory.holderText().c_str()));
        holderEdit->show();
        holderEdit->raise();
        holderEdit->setFocus();
        holderEdit->selectAll();
    }
}

bool TTLQForm::nameBeingEdited() const
{
    return nameEdit && nameEdit->isVisible();
}

void TTLQForm::tellRequest(const QString& line)
{
    // Preset names in it come from the unit: escaped for the tooltip and the terminal.
    const QString shown = qor::visibleText(line);
    nameLabel->setToolTip(QTime::currentTime().toString(QStringLiteral("HH:mm:ss  ")) + shown);
    qInfo("%s", qPrintable(shown));
}

void TTLQForm::AcceptName()
{
    nameEdit->hide();
    setFocus();
    model.rename(nameEdit->text().left(PresetRecord::MaxNameLength).toLatin1().toStdString());
}

void TTLQForm::CancelName()
{
    if (const PresetRecord* rec = current())
        nameEdit->setText(QString::fromLatin1(rec->name().c_str()));
    nameEdit->hide();
    setFocus();
}

bool TTLQForm::nameEditKey(QLineEdit* edit, int key)
{
    if (busy())
        return true;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (edit == nameEdit) {
        if (enter)
            AcceptName();
        else if (key == Qt::Key_Escape)
            CancelName();
        else
            return false;
        return true;
    }
    if (key == Qt::Key_Escape) {
        holderEdit->setText(QString::fromLatin1(memory.holderText().c_str()));
        holderEdit->hide();
    } else if (enter) {
        holderEdit->hide();
        model.setHolderName(holderEdit->text().left(19).toLatin1().toStdString());
    } else {
        return false;
    }
    setFocus();
    return true;
}
