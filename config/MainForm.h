// TMainForm: the configuration program's window. Shows the held record on two
// tab pages, carries the menus, and owns the port, the progress window and
// the About window. The record, its file, the edits and the transfers live in
// ConfigModel; this class draws it, tells it of every changed control and
// answers its questions with widgets.
#pragma once

#include "config/ConfigDialogs.h"
#include "config/ConfigModel.h"
#include "config/ConfigUi.h"
#include "link/UnitSession.h"

#include <QMainWindow>

#include <memory>

namespace qor::control { class StatusOnlyControl; }
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;
class TSearchForm;

namespace qor::config {

class TAboutBox;
class TPoti;
class TRadioGroup;
class TStartForm;

class TMainForm : public QMainWindow, public ConfigUi {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Tests answer the boxes and dialogs themselves.
    void setDialogs(std::unique_ptr<ConfigDialogs> dialogs);

    // The start-up step when the window is about to be shown: port search,
    // then a new configuration. False when the user chose to end the program.
    bool startUp(const QStringList& args);
    // The port's control socket while the unit answers: scripts ask `qorctl status` here.
    qor::control::StatusOnlyControl* control() const { return control_.get(); }
    void setUnitPresent(bool present);
    bool unitPresent() const { return unitPresent_; }

    void ShowRecord();

    // SIGTERM or SIGINT (`signal` names it): the program ends without asking, since nobody
    // may be there to answer. A transfer or request that runs is let end first (a question
    // it has open is answered Cancel), unless `insist` (a second signal). A changed
    // configuration is named on stderr, not saved; then endRequested.
    void endBySignal(const QString& signal, bool insist);

signals:
    // The program is to end now (main quits the event loop).
    void endRequested();

public:
    // The line to the unit, its token, its reconnect and its loss report.
    UnitSession session;
    TComm& Comm1 = session.comm;
    Reconnect& reconnect = session.reconnect;

    ConfigModel& model() { return model_; }
    ConfigDocument& document() { return model_.document; }
    ConfigTransfers& transfers() { return model_.transfers; }

    // ConfigUi
    QString askOpenFileName() override;
    QString askSaveFileName() override;
    bool askYesNo(const QString& text, const QString& caption) override;
    void stop(const QString& text, const QString& caption) override;
    SaveChanges askSaveChanges() override;
    void progressShow(const QString& text, int maximum) override;
    void progressPosition(int position) override;
    void progressHide() override;
    void showRecord(ConfigRecord& record) override;
    void collectRecord(ConfigRecord& record) override;
    void titleChanged(const QString& title) override;
    void progressCancellable(bool on) override;
    bool cancelRequested() override;
    void confirm(const QString& text) override;

    // Menu handlers.
    void New1Click();
    void Open1Click();
    void Save1Click();
    void Saveas1Click();
    void LoadfromUnit1Click();
    void SavetoUnit1Click();
    void LoadfromChipCard1Click();
    void SavetoChipCard1Click();
    void Help1Click();
    void About1Click();

    // Controls, named as in the window description.
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    TRadioGroup* Frequency;
    TRadioGroup* External;
    TRadioGroup* EnableInternalPreset;
    TRadioGroup* PresetOrder;
    QCheckBox* ModifyPreset;
    TRadioGroup* SmartCard;
    TRadioGroup* WriteSmartCard;
    TRadioGroup* MeterMode;
    QCheckBox* Enter;
    TPoti* Poti[5];    // DIPoti, AIPoti, DOPoti, AOPoti, HOPoti
    QLabel* Panel[5];  // DIPanel, AIPanel, DOPanel, AOPanel, HOPanel
    QComboBox* TriggerOut[4];
    QComboBox* Action[4];
    QComboBox* Input[4];
    QComboBox* PulseWidth;

    QMenu* FileMenu;
    QMenu* UnitMenu;
    QAction* FirmwareUpdate1;
    QAction* ChipCardSeparator;
    QAction* LoadfromChipCard1;
    QAction* SavetoChipCard1;
    QAction* Help1;

    TStartForm* StartForm;
    TAboutBox* AboutBox;
    TSearchForm* SearchForm;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Runs a close that had to wait for the session token.
    void takeUpPendingClose();

private:
    void buildGeneralPage();
    void buildControlLogicPage();
    void buildMenus();
    void potiChanged(int n);
    // A control changed: an edit, unless a record is being shown.
    void controlChanged();
    // Runs one transfer with the session token held and the menus off.
    template <typename F>
    void runTransfer(F&& transfer);
    void updateMenus();

    ConfigModel model_;
    std::unique_ptr<ConfigDialogs> dialogs_;
    bool unitPresent_ = false;
    // A close that came while a transfer or a request held the session token.
    bool closePending_ = false;
    // The signal whose end waits for the running transfer or request.
    QString signalPending_;
    // The controls are being set from a record: their changes are no edits.
    bool showing_ = false;
    std::unique_ptr<qor::control::StatusOnlyControl> control_;
};

}  // namespace qor::config
