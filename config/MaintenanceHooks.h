// The configuration program's doors to the password and firmware-update
// windows, defined by config/maintenance (its main-window tests link stand-ins).
#pragma once

class QWidget;
class TComm;

namespace qor::config {
class TStartForm;
}

// The access password at start-up; false ends the program before its window
// is shown. The stand-in accepts.
bool AskPassword(QWidget* parent);
// File > Change Password.
void ShowChangePassword(QWidget* parent);
// Firmware Update: the update window, modal, on the main window's port, with
// the shared progress window.
void ShowFirmwareUpdate(QWidget* parent, TComm& comm, qor::config::TStartForm& progress);
