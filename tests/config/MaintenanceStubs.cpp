// Test stand-ins for the maintenance windows: the main window under test opens no password or update dialog.
#include "config/MaintenanceHooks.h"

#include <QMessageBox>

bool AskPassword(QWidget*)
{
    return true;
}

void ShowChangePassword(QWidget* parent)
{
    QMessageBox::information(parent, QStringLiteral("REZorerove"),
                             QStringLiteral("Password change is not available in this build."));
}

void ShowFirmwareUpdate(QWidget* parent, TComm&, qor::config::TStartForm&)
{
    QMessageBox::information(parent, QStringLiteral("REZorerove"),
                             QStringLiteral("Firmware update is not available in this build."));
}
