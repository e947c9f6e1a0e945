// TUpdateForm: the firmware update window. Warns, takes the update file's
// path typed by hand, and on "&Yes" runs the update through FirmwareUpdater,
// showing progress in the main window's progress window.
#pragma once

#include "config/maintenance/FirmwareUpdater.h"
#include "config/maintenance/UpdateUi.h"
#include "link/UnitSession.h"

#include <QDialog>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TComm;

namespace qor::config {
class TStartForm;
}

namespace qor {

class MessageBoxes;

class TUpdateForm : public QDialog {
    Q_OBJECT
public:
    TUpdateForm(TComm& comm, config::TStartForm& progress, QWidget* parent = nullptr);
    ~TUpdateForm() override;

    void setMessageBoxes(MessageBoxes* boxes) { boxes_ = boxes; }
    FirmwareUpdater& updater() { return updater_; }
    // While the update runs the window holds the session token (joining the caller's).
    bool updating() const { return bool(updateToken_); }
    UpdateResult lastResult() const { return lastResult_; }

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLineEdit* FileEdit;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

public slots:
    // No closing while the update writes to the unit.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    class FormUi;
    void BitBtn1Click();

    config::TStartForm& progress_;
    MessageBoxes* boxes_;
    std::unique_ptr<FormUi> ui_;
    TComm& comm_;
    FirmwareUpdater updater_;
    SessionToken updateToken_;
    UpdateResult lastResult_ = UpdateResult::Done;
};

// The "Firmware Up&date" menu command: the update window, modal.
void showUpdateForm(QWidget* parent, TComm& comm, config::TStartForm& progress);

} // namespace qor
