#include "remote/RemoteDialogs.h"

#include "remote/AboutBox.h"
#include "remote/WarnOkForm.h"
#include "remote/WarnYesNoForm.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

void QtRemoteDialogs::message(QWidget* parent, const QString& caption, const QString& text, Icon icon)
{
    QMessageBox::Icon i = QMessageBox::Information;
    switch (icon) {
    case Icon::Information: i = QMessageBox::Information; break;
    case Icon::Warning: i = QMessageBox::Warning; break;
    case Icon::Error:
    case Icon::Stop: i = QMessageBox::Critical; break;
    }
    QMessageBox box(i, caption, text, QMessageBox::Ok, parent);
    box.exec();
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
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}
