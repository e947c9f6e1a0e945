#pragma once
// TTLQForm: the remote panel's main window. Built from the skin file, it draws the
// panel model (preset list, the module row and name of what plays, the skin buttons)
// and turns the user's input into the model's actions.

#include "link/UnitSession.h"
#include "panel/PanelModel.h"
#include "presets/TransferUi.h"
#include "remote/ImageControl.h"
#include "remote/SkinBudget.h"
#include "remote/SkinValues.h"
#include "support/WheelNotches.h"

#include <QCursor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>

#include <array>
#include <memory>

class QLineEdit;
class QMenu;
class QAction;
class TAboutBox;
class TWarnOkForm;
class TWarnYesNoForm;
class RemoteDialogs;
class RemoteEditors;
namespace qor {
class FocusFrame;
}

class TTLQForm : public QWidget, public qor::TransferUi {
    Q_OBJECT
public:
    static constexpr const char* PlaceholderSaveQuestion = qor::PanelModel::PlaceholderSaveQuestion;
    static constexpr const char* PlaceholderHint = "Presets not read from the unit: LOAD FROM UNIT";
    static constexpr int ModuleSlots = 14;
    static constexpr int PresetRows = 20;

    // skinFile is resolved to a full path against the working directory, once.
    // dialogs must outlive the window.
    TTLQForm(const QString& skinFile, RemoteDialogs& dialogs, QWidget* parent = nullptr);
    ~TTLQForm() override;

    // False when the skin could not be read; the message has been shown and the
    // application asked to end.
    bool skinOk() const { return skinOk_; }
    const QString& skinPath() const { return skinPath_; }
    // Shows the broken-skin message (once for the whole program) and asks the
    // application to end; the module editors report their sections here too.
    void reportBrokenSkin();
    float skinVersion() const { return skinVersion_; }
    // What the skin's pictures may take together; the editors take theirs from it too.
    qor::SkinBudget& skinBudget() { return skinBudget_; }

    // ---- what the panel holds and plays: the model this window draws ----
    // The line to the unit, its token, its reconnect and its loss report; the gate's
    // `connected` flag is decided by the port search.
    UnitSession session;
    // Presets, selection, scroll offset, A/B, marks, edit history, clipboard: every change
    // goes through it, and the window redraws what it says changed.
    qor::PanelModel model{session, *this};
    // The module slot last clicked: the one an editor opens on.
    int slotClicked = 0;
    QPixmap potBitmap;
    int potMoveVelocity = 1;
    // The step the wait bar shows (0: idle); drawing state only, not a busy flag.
    int waitbarStep = 0;

    // ---- the unit going away and coming back ----
    // Whether the unit answers on Comm1 (the link gate is open). While it does not, the
    // module row stays covered, saying so, and the ports in `probe` are asked about once
    // a second until the unit answers there; then the gate opens again and the panel
    // shows what the unit plays rather than what it selected before.
    void setUnitConnected(bool connected, std::vector<ProbeTarget> probe = {});
    bool unitConnected() const { return Link.connected; }

    // ---- drawing (also what the transfers ask of the window) ----
    void ShowModuleChain() override;
    void ShowPresetList() override;
    void PlaceElevator() override;
    void ShowWaitbar(int step, int total) override;
    Answer MessageBox(const QString& text, const QString& caption, Icon icon, Buttons buttons) override;
    bool ChooseFile(FileDialog kind, QString& path, int& filter) override;
    void SetHourglass(bool on) override;

    // The last request the panel ran, from a click or a script ("recall 5 from panel click:
    // OK ..."): the name box's tooltip, with the time, and the program's log.
    void tellRequest(const QString& line);
    // A preset name is being typed: the user's action, which a script must not cut into.
    bool nameBeingEdited() const;

    // ---- windows created at start-up (owned by the program; set after construction) ----
    void setWarningWindows(TWarnOkForm* ok, TWarnYesNoForm* yesNo);
    void setAboutBox(TAboutBox* about);
    void setEditors(RemoteEditors* editors);

    // ---- interaction (public so that tests and the program can drive them) ----
    void CopyItemClick(int record);
    void PasteItemClick(int record);

    // ---- the keys and menu items of undo, redo and A/B (not while a name is typed) ----
    void Undo();
    void Redo();
    void ToggleCompare();
    // Asks what to do with changed presets before the program ends; true when it may end.
    bool confirmExit();
    int elevatorTop() const { return elevatorTop_; }
    int elevatorBottom() const { return elevatorBottom_; }

    // Controls, for tests and the editors.
    std::array<TImageControl*, ModuleSlots> moduleImages{};
    std::array<TImageControl*, PresetRows> presetRows{};
    TImageControl* background = nullptr;
    TImageControl* inactiveCover = nullptr;
    TImageControl* waitbar = nullptr;
    TImageControl* nameLabel = nullptr;
    TImageControl* holderLabel = nullptr;
    TImageControl* elevator = nullptr;
    TImageControl* exitButton = nullptr;
    TImageControl* infoButton = nullptr;
    TImageControl* helpButton = nullptr;
    TImageControl* loadQorButton = nullptr;
    TImageControl* saveQorButton = nullptr;
    TImageControl* loadDiskButton = nullptr;
    TImageControl* saveDiskButton = nullptr;
    TImageControl* saveCardButton = nullptr;
    TImageControl* nameEditButton = nullptr;
    TImageControl* copyButton = nullptr;
    TImageControl* pasteButton = nullptr;
    TImageControl* scrollUpButton = nullptr;
    TImageControl* scrollDownButton = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLineEdit* holderEdit = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* CopyItem = nullptr;
    QAction* PasteItem = nullptr;
    QAction* CompareItem = nullptr;
    int popupTarget = -1;

    // Cursor number 1 of the module editors (the knob).
    static QCursor potCursor();

    // ---- the keyboard: where Tab, the arrows, Enter and Space act ----
    // Tab goes round the transfer buttons, the name field, the module row and the list.
    enum class KeyStop { None, Transfer, NameField, Modules, List };
    KeyStop keyStop() const { return keyStop_; }
    // The control Enter or Space acts on, framed on the skin; null when none.
    QWidget* keyTarget() const;
    // The list's keyboard mark in list order: 0..99 internal presets 1..100, 100..102 card A..C.
    int listMark() const { return listMark_; }
    int keyModule() const { return keyModule_; }

    // SIGTERM or SIGINT (`signal` names it): the program ends without asking, since nobody
    // may be there to answer. An action that runs is let end first (a question it has open
    // is answered Cancel), unless `insist` (a second signal). Changed presets are named on
    // stderr, not saved.
    void endBySignal(const QString& signal, bool insist);

signals:
    // Emitted when the user asks the program to end (exit button), or a signal does.
    void exitRequested();
    // The program ends: the exit was confirmed (exit button or a close from the window manager).
    void ending();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Short names for the window's own code. Its view of the memory is read-only: the model
    // is the one writer of the presets, the selection and the scroll offset.
    TComm& Comm1 = session.comm;
    LinkGate& Link = session.gate;
    Reconnect& reconnect = session.reconnect;
    const qor::PresetMemory& memory = model.memory;
    const qor::PresetMarks& marks = model.marks;
    KeepAlive& keepAlive = session.gate.keepAlive;
    bool busy() const { return model.busy(); }
    const qor::PresetRecord* current() { return model.current(); }
    const qor::PresetRecord* playing() const { return model.playing(); }

    void build();
    void StartNameEdit(QWidget* label);
    void AcceptName();
    void CancelName();
    void HelpClick();
    // Runs a close from the window manager that had to wait for the session token.
    void takeUpPendingClose();
    bool loadBitmap(const QString& baseDir, const QString& file, QPixmap* out);
    TImageControl* makeButton(const QRect& r, Qt::CursorShape cursor, const QString& hint);

    // handlers
    void FormMouseDown(QMouseEvent* e);
    void FormMouseMove(QMouseEvent* e);
    void FormMouseUp(QMouseEvent* e);
    void ImageP1MouseDown(TImageControl* row, QMouseEvent* e);
    void ImageP1MouseMove(TImageControl* row, QMouseEvent* e);
    void Image1MouseDown(TImageControl* image, QMouseEvent* e);
    void Image1MouseMove(TImageControl* image, QMouseEvent* e);
    void Image1MouseUp(TImageControl* image, QMouseEvent* e);
    void ButtonMouseDown(TImageControl* b, QMouseEvent* e);
    void ButtonMouseMove(TImageControl* b, QMouseEvent* e);
    void ButtonMouseUp(TImageControl* b, QMouseEvent* e);
    void ButtonAction(TImageControl* b);
    void ElevatorMouseDown(QMouseEvent* e);
    void ElevatorMouseMove(QMouseEvent* e);
    void ElevatorMouseUp(QMouseEvent* e);
    bool nameEditKey(QLineEdit* edit, int key);
    // Tab order, arrows, Enter and Space; false for keys it does not use.
    bool navigationKey(QKeyEvent* e);
    // Tab or Shift+Tab, whichever control holds the focus; false for other keys.
    bool tabKey(QKeyEvent* e);
    void moveKeyStop(bool next);
    void enterList();
    void showKeyFocus();
    // What a screen reader hears: set once after the build, then as the window redraws.
    void describeControls();
    void accessRows();
    void accessModules();
    bool eventFilter(QObject* o, QEvent* e) override;

    void moduleEditArea(int slot, int kind);
    void moduleOnOff(int slot, int kind);
    // Shows the warning unless its key says not to; stores "don't show again".
    void warningRule(const char* key);
    void drawButtonResting(TImageControl* b);
    void drawPasteArmed();
    int rowIndex(const TImageControl* row) const;
    int slotIndex(const TImageControl* image) const;
    void drawNameLabel();
    // Redraws the parts the model says changed.
    void modelChanged(int parts);
    void drawCover();
    bool exitConfirmed_ = false;
    // A close that came while an action or a background wait held the session token: taken
    // up once the token is given back.
    bool closePending_ = false;
    // The signal whose end waits for the running action.
    QString signalPending_;

    RemoteDialogs& dialogs_;
    TWarnOkForm* warnOk_ = nullptr;
    TWarnYesNoForm* warnYesNo_ = nullptr;
    TAboutBox* about_ = nullptr;
    RemoteEditors* editors_ = nullptr;

    QString skinPath_;
    QString manualPath_;
    bool skinOk_ = false;
    bool brokenSkinShown_ = false;
    float skinVersion_ = 0.0f;
    qor::SkinBudget skinBudget_;

    QPixmap bmpUnselect_, bmpSelect_, bmpInactive_, blueHand_;
    int blueHandX_ = 87;
    std::array<QRect, ModuleSlots> deviceRects_{};
    QRect onOffArea_, editArea_;
    QPoint textOrigin_;
    QFont rowFont_;
    QPoint pasteArmedPoint_;
    int elevatorTop_ = 0, elevatorBottom_ = 0;

    // interaction state
    QSet<TImageControl*> pressedMarks_;
    QList<TImageControl*> buttons_;
    bool elevatorDrag_ = false;
    int elevatorDragTop_ = 0, elevatorDragY_ = 0;
    bool elevatorMoving_ = false;
    qor::WheelNotches listWheel_;
    bool windowDrag_ = false;
    QPoint windowDragPoint_;
    // module drag: pressed slot and press point; the drag starts after 10 pixels
    int dragSlot_ = -1;
    QPoint dragStart_;
    bool dragging_ = false;

    // keyboard
    qor::FocusFrame* focusFrame = nullptr;
    KeyStop keyStop_ = KeyStop::None;
    int keyTransfer_ = 0;
    int keyModule_ = 0;
    int listMark_ = 0;
};
