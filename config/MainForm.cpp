/*
 * Builds the configuration window and routes its menus and controls to the ConfigModel, which does
 * the file and unit work and calls back through the ConfigUi methods here. Those methods go to the
 * replaceable dialogs_ object or to the progress window. Work that uses the port outside the
 * model, such as the firmware update and the About box, runs inside runTransfer with the session
 * token held. A close or a signal that arrives while the token is taken is remembered and taken up
 * from the queued actionsEnded signal once the token is free.
 */
#include "config/MainForm.h"
#include "link/UnitTexts.h"

#include "config/AboutBox.h"
#include "control/StatusOnly.h"
#include "config/Poti.h"
#include "config/DialogFont.h"
#include "config/MaintenanceHooks.h"
#include "config/StartForm.h"
#include "link/PortSearch.h"
#include "link/Searchu.h"
#include "link/UnitSession.h"
#include "support/ModalQuestion.h"
#include "support/OpenDocument.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QStatusBar>
#include <QCloseEvent>
#include <cstdio>
#include <QDir>
#include <QGuiApplication>
#include "link/LinkLost.h"

#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>

namespace qor::config {

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(Comm1, *this),
      dialogs_(std::make_unique<WidgetDialogs>())
{
    // This program's port component starts on the second port with two extra sends.
    Comm1.Com = 2;
    Comm1.Repeat = 2;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("REZorerove - Configuration"));
    setFont(dialogFont());

    auto* client = new QWidget(this);
    // The client area has a fixed size, and every page control below is placed by absolute
    // geometry inside it.
    client->setFixedSize(666, 514);
    setCentralWidget(client);

    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 665, 513);
    PageControl1->setUsesScrollButtons(false);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("General Options"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Control Logic"));

    // The pages must be built before the loops below, which connect only the controls that
    // findChildren finds at that moment. The menus must be built before setUnitPresent, because
    // updateMenus uses them.
    buildGeneralPage();
    buildControlLogicPage();
    buildMenus();
    // Every control that edits the record tells the model.
    for (auto* b : PageControl1->findChildren<QAbstractButton*>())
        connect(b, &QAbstractButton::toggled, this, &TMainForm::controlChanged);
    // Each combo box's index change counts as an edit. showRecord sets showing_, so the changes it
    // causes itself are ignored in controlChanged.
    for (auto* c : PageControl1->findChildren<QComboBox*>())
        connect(c, &QComboBox::currentIndexChanged, this, &TMainForm::controlChanged);
    // Each knob's OnChange also reaches potiChanged through its own connection in
    // buildGeneralPage, so a turn both updates the panel text and counts as an edit.
    for (auto* p : Poti)
        connect(p, &TValueControl::OnChange, this, &TMainForm::controlChanged);
    // Comes after every control is built and connected, so the model starts from the unmodified
    // state.
    model_.markUnmodified();
    // Transfers that the model starts itself also switch the menus and pages off and on again.
    connect(&model_, &ConfigModel::transferRunning, this, &TMainForm::updateMenus);
    PageControl1->setCurrentWidget(TabSheet1);
    // Queued: the token is given back deep inside the action's handler.
    connect(&Comm1, &TComm::actionsEnded, this, &TMainForm::takeUpPendingClose, Qt::QueuedConnection);

    StartForm = new TStartForm(this);
    AboutBox = new TAboutBox(Comm1, this);
    SearchForm = new TSearchForm(this);

    // The first call to updateMenus: the Unit menu and Firmware Update stay disabled until the
    // session reports a connection.
    setUnitPresent(false);
    // A lost line is reported in the configuration program's box, with its caption.
    session.tellLoss = [this] { stop(linkLostText(), unittext::configCaption()); };
    connect(&session, &UnitSession::connectionChanged, this, &TMainForm::setUnitPresent);
    adjustSize();
    // Fixes the window at the size its contents ask for, so it cannot be resized.
    setFixedSize(sizeHint());
    // Centres the frame on the primary screen's available area. Without a primary screen the
    // window stays where it was placed.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), frameSize());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

TMainForm::~TMainForm() = default;

void TMainForm::setDialogs(std::unique_ptr<ConfigDialogs> dialogs)
{
    // The previous dialogs object is destroyed here, and every later question or box goes to the
    // new one.
    dialogs_ = std::move(dialogs);
}

void TMainForm::buildMenus()
{
    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    FileMenu->addAction(QStringLiteral("&New"), this, &TMainForm::New1Click);
    FileMenu->addAction(QStringLiteral("&Open"), this, &TMainForm::Open1Click);
    FileMenu->addAction(QStringLiteral("&Save"), this, &TMainForm::Save1Click);
    FileMenu->addAction(QStringLiteral("Save &as"), this, &TMainForm::Saveas1Click);
    FileMenu->addSeparator();
    FileMenu->addAction(QStringLiteral("Change &Password"), this, [this] { ShowChangePassword(this); });
    FileMenu->addSeparator();
    // Exit goes through close(), so closeEvent's checks for a running transfer and unsaved edits
    // apply to it.
    FileMenu->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    UnitMenu = menuBar()->addMenu(QStringLiteral("&Unit"));
    UnitMenu->addAction(QStringLiteral("Load &from Unit"), this, &TMainForm::LoadfromUnit1Click);
    UnitMenu->addAction(QStringLiteral("Save &to Unit"), this, &TMainForm::SavetoUnit1Click);
    // The chip card items exist but are not offered to users.
    ChipCardSeparator = UnitMenu->addSeparator();
    LoadfromChipCard1 = UnitMenu->addAction(QStringLiteral("&Load from ChipCard"), this,
                                            &TMainForm::LoadfromChipCard1Click);
    SavetoChipCard1 =
        UnitMenu->addAction(QStringLiteral("&Save to ChipCard"), this, &TMainForm::SavetoChipCard1Click);
    // Hidden but still built, so LoadfromChipCard1 and SavetoChipCard1 stay valid pointers for any
    // code that uses them.
    ChipCardSeparator->setVisible(false);
    LoadfromChipCard1->setVisible(false);
    SavetoChipCard1->setVisible(false);

    // Sits directly on the menu bar as an action, not inside a menu.
    FirmwareUpdate1 = menuBar()->addAction(QStringLiteral("Firmware Up&date"));
    connect(FirmwareUpdate1, &QAction::triggered, this, [this] {
        runTransfer([this] { ShowFirmwareUpdate(this, Comm1, *StartForm); });
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1 = help->addAction(QStringLiteral("&Help"), this, &TMainForm::Help1Click);
    Help1->setShortcut(QKeySequence(Qt::Key_F1));
    Help1->setShortcutContext(Qt::WindowShortcut);
    help->addSeparator();
    help->addAction(QStringLiteral("&About"), this, &TMainForm::About1Click);
}

void TMainForm::setUnitPresent(bool present)
{
    unitPresent_ = present;
    updateMenus();
}

void TMainForm::updateMenus()
{
    const bool transferring = Comm1.actionRunning();
    // A running port action disables the whole menu bar, and the per-item states below matter only
    // while no action runs.
    menuBar()->setEnabled(!transferring);
    // The record was taken when the transfer started: no edits meanwhile.
    PageControl1->setEnabled(!transferring);
    // The Unit menu and Firmware Update need a present unit as well, while Help needs only an idle
    // port.
    UnitMenu->menuAction()->setEnabled(unitPresent_ && !transferring);
    FirmwareUpdate1->setEnabled(unitPresent_ && !transferring);
    Help1->setEnabled(!transferring);
}

bool TMainForm::startUp(const QStringList& args)
{
    // A false result from the session start ends the program, and the status control and model
    // start-up are then skipped.
    if (!session.start(args, *SearchForm))
        return false;
    setUnitPresent(session.connected());
    control_ = std::make_unique<qor::control::StatusOnlyControl>(session, QStringLiteral("Tlq"));
    model_.startUp();
    return true;
}

template <typename F>
void TMainForm::runTransfer(F&& transfer)
{
    // If the token cannot be taken, the transfer is dropped silently and the menus are left
    // unchanged.
    SessionToken token = SessionToken::take(Comm1);
    if (!token)
        return;
    updateMenus();
    transfer();
    // Given back before the second updateMenus, so that refresh sees the port free again.
    token.release();
    updateMenus();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Closing under a running transfer or request would pull the port away from it: the
    // close is taken up once the token is given back.
    if (Comm1.actionRunning()) {
        // Remembered for takeUpPendingClose, which calls close() again once actionsEnded arrives
        // and the token is free.
        closePending_ = true;
        event->ignore();
        return;
    }
    // The model may ask whether unsaved edits should be saved; Cancel there keeps the window open.
    if (!model_.maySetAsideEdits()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::endBySignal(const QString& signal, bool insist)
{
    // Without insist and with the token taken, the end is put off: the signal is stored and any
    // open modal question is dismissed, so the running work can finish and actionsEnded can resume
    // the end.
    if (!insist && !SessionToken::available(Comm1)) {
        signalPending_ = signal;
        dismissModalQuestion();
        return;
    }
    signalPending_.clear();
    // A modified configuration is only named on stderr, and nothing is written to a file or to the
    // unit.
    if (model_.modified())
        std::fprintf(stderr, "Tlq: ended by %s: the changed configuration was not saved\n", qPrintable(signal));
    emit endRequested();
}

void TMainForm::takeUpPendingClose()
{
    // A pending signal goes before a pending close. It re-enters endBySignal without insist, and
    // with the token now free that call ends the program.
    if (!signalPending_.isEmpty() && SessionToken::available(Comm1)) {
        endBySignal(signalPending_, false);
        return;
    }
    // Both a remembered close and a free token are needed. A second actionsEnded that arrives
    // while the token is taken again keeps the close waiting.
    if (!closePending_ || !SessionToken::available(Comm1))
        return;
    closePending_ = false;
    close();
}

void TMainForm::controlChanged()
{
    // Setting controls from a record is not an edit, so the model is told only of changes the user
    // makes.
    if (!showing_)
        model_.edited();
}

// ---- ConfigUi ----------------------------------------------------------------------

QString TMainForm::askOpenFileName()
{
    // Every file dialog and message box goes through dialogs_, which tests swap out with
    // setDialogs.
    return dialogs_->openFileName(this);
}

QString TMainForm::askSaveFileName()
{
    return dialogs_->saveFileName(this);
}

bool TMainForm::askYesNo(const QString& text, const QString& caption)
{
    return dialogs_->askYesNo(this, text, caption);
}

void TMainForm::stop(const QString& text, const QString& caption)
{
    dialogs_->stop(this, text, caption);
}

ConfigUi::SaveChanges TMainForm::askSaveChanges()
{
    return dialogs_->askSaveChanges(this);
}

void TMainForm::progressShow(const QString& text, int maximum)
{
    // Progress, its position, cancelling and hiding are all handled by the shared progress window.
    StartForm->start(text, maximum);
}

void TMainForm::progressPosition(int position)
{
    StartForm->setPosition(position);
}

void TMainForm::progressHide()
{
    StartForm->finish();
}

void TMainForm::titleChanged(const QString& title)
{
    setWindowTitle(title);
}

void TMainForm::progressCancellable(bool on)
{
    StartForm->setCancellable(on);
}

bool TMainForm::cancelRequested()
{
    return StartForm->cancelRequested();
}

void TMainForm::confirm(const QString& text)
{
    // Confirmations go to the status bar for 15 seconds instead of a box, so nothing waits for an
    // answer.
    statusBar()->showMessage(text, 15000);
}

// ---- Menu handlers -----------------------------------------------------------------

void TMainForm::New1Click()
{
    model_.newConfiguration();
}

void TMainForm::Open1Click()
{
    model_.open();
}

void TMainForm::Save1Click()
{
    model_.save();
}

void TMainForm::Saveas1Click()
{
    model_.saveAs();
}

void TMainForm::LoadfromUnit1Click()
{
    // Unit transfers go through the model, which reports them with transferRunning to switch the
    // menus.
    model_.run(ConfigModel::Transfer::LoadFromUnit);
}

void TMainForm::SavetoUnit1Click()
{
    model_.run(ConfigModel::Transfer::SaveToUnit);
}

void TMainForm::LoadfromChipCard1Click()
{
    model_.run(ConfigModel::Transfer::LoadFromChipCard);
}

void TMainForm::SavetoChipCard1Click()
{
    model_.run(ConfigModel::Transfer::SaveToChipCard);
}

void TMainForm::Help1Click()
{
    // The manual is looked up in the current working directory, not beside the program.
    const QString manual = QDir::current().absoluteFilePath(QStringLiteral("vadu_ruvuzo.zed"));
    // When the document cannot be opened, the box names the reason given by whyNotOpened together
    // with the full path.
    if (!dialogs_->openDocument(manual))
        dialogs_->inform(this, qor::manualOpenFailureText(qor::whyNotOpened(manual), manual),
                         unittext::configCaption());
}

void TMainForm::About1Click()
{
    // The About box gets Comm1, so it runs with the session token held and the menus off.
    runTransfer([this] { AboutBox->exec(); });
}

}  // namespace qor::config
