// The configuration program's doors to the password and update windows.
#include "config/MaintenanceHooks.h"

#include "config/maintenance/Passchangeu.h"
#include "config/maintenance/PasswordDlg.h"
#include "config/maintenance/PasswordStore.h"
#include "config/maintenance/Updateu.h"

// True only when the dialog ends Accepted; Cancel, the close button or a wrong password all give
// false.
bool AskPassword(QWidget* parent)
{
    qor::TPasswordDlg dlg(qor::PasswordStore(), parent);
    return dlg.exec() == QDialog::Accepted;
}

void ShowChangePassword(QWidget* parent)
{
    // The dialog's outcome is not used here: it tells the user through its own message boxes.
    qor::TPassChangeForm form(qor::PasswordStore(), parent);
    form.exec();
}

void ShowFirmwareUpdate(QWidget* parent, TComm& comm, qor::config::TStartForm& progress)
{
    qor::showUpdateForm(parent, comm, progress);
}
