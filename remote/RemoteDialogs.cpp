#include "remote/RemoteDialogs.h"

#include "remote/AboutBox.h"
#include "remote/WarnOkForm.h"
#include "remote/WarnYesNoForm.h"

#include "presets/PresetFiles.h"
#include "support/FileDialogFolder.h"
#include "support/OpenDocument.h"
#include "link/UnitTexts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

bool QtRemoteDialogs::message(QWidget* parent, const QString& caption, const QString& text, Icon icon, bool yesNo)
{
    QMessageBox::Icon i = QMessageBox::Information;
    switch (icon) {
    case Icon::Information: i = QMessageBox::Information; break;
    case Icon::Warning: i = QMessageBox::Warning; break;
    case Icon::Error:
    case Icon::Stop: i = QMessageBox::Critical; break;
    }
    QMessageBox box(i, caption, text, yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    // Every question here would replace or overwrite presets: Enter keeps them.
    if (yesNo)
        box.setDefaultButton(QMessageBox::No);
    const int r = box.exec();
    return r == QMessageBox::Ok || r == QMessageBox::Yes;
}

bool QtRemoteDialogs::chooseFile(QWidget* parent, bool save, QString& path, int& filter)
{
    // "Name|*.ext|Name|*.ext" pairs turned into Qt's "Name (*.ext)" filters.
    const QStringList parts = QString(qor::PresetFileFilter).split('|');
    QStringList filters, endings;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        filters << QString("%1 (%2)").arg(parts[i], parts[i + 1]);
        endings << parts[i + 1].mid(2);  // "*.qsm" -> "qsm"
    }
    QFileDialog dlg(parent);
    dlg.setNameFilters(filters);
    const int first = filter >= 1 && filter <= filters.size() ? filter - 1 : 0;
    dlg.selectNameFilter(filters[first]);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without an ending gets the chosen filter's, so a card file is
    // saved as .qsm and found again under its own filter; a typed ending stays.
    dlg.setDefaultSuffix(endings[first]);
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString& chosen) {
        const qsizetype i = filters.indexOf(chosen);
        if (i >= 0)
            dlg.setDefaultSuffix(endings[i]);
    });
    if (path.isEmpty())
        dlg.setDirectory(qor::fileDialogFolder());
    else
        dlg.selectFile(path);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    path = dlg.selectedFiles().first();
    filter = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (filter < 1)
        filter = 1;
    return true;
}

bool QtRemoteDialogs::warnOk(TWarnOkForm& form)
{
    form.exec();
    return form.dontShowAgain();
}

bool QtRemoteDialogs::confirmPaste(TWarnYesNoForm& form)
{
    return form.exec() == TWarnYesNoForm::ResultYes;
}

void QtRemoteDialogs::about(TAboutBox& box)
{
    box.FormShow();
    box.exec();
}

bool QtRemoteDialogs::openDocument(const QString& pathOrUrl)
{
    const QUrl url = pathOrUrl.contains("://") ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    if (url.isLocalFile())
        return qor::openLocalDocument(url.toLocalFile()) == qor::OpenStatus::Opened;
    return QDesktopServices::openUrl(url);
}

RemoteDialogs::ExitChoice QtRemoteDialogs::exitQuestion(QWidget* parent, const QString& text, ExitOffer offer)
{
    QMessageBox box(QMessageBox::Warning, unittext::qorCaption(), text, QMessageBox::NoButton, parent);
    // Only the saves that keep what changed: the unit's save writes the internal presets,
    // the card's the card presets and the holder name.
    QPushButton* unit = offer.unit ? box.addButton("Save to Unit", QMessageBox::AcceptRole) : nullptr;
    QPushButton* card = offer.card ? box.addButton("Save to Card", QMessageBox::AcceptRole) : nullptr;
    QPushButton* file = box.addButton("Save to File", QMessageBox::AcceptRole);
    QPushButton* drop = box.addButton("Exit without saving", QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    // Enter and Escape both keep the program and the edits.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    const QAbstractButton* chosen = box.clickedButton();
    if (chosen && chosen == unit)
        return ExitChoice::SaveToUnit;
    if (chosen && chosen == card)
        return ExitChoice::SaveToCard;
    if (chosen == file)
        return ExitChoice::SaveToFile;
    if (chosen == drop)
        return ExitChoice::ExitWithoutSaving;
    return ExitChoice::Cancel;
}
