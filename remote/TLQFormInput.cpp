// What the main window does with the user's input: preset rows, module images,
// skin buttons, copy and paste, window drag and keys. The scroll bar and the wheel are
// in TLQFormScroll.cpp, renaming in TLQFormNames.cpp.
#include "remote/TLQForm.h"

#include "remote/AboutBox.h"
#include "modules/ModuleKinds.h"
#include "support/OpenDocument.h"
#include "remote/ListCursor.h"
#include "panel/PresetList.h"
#include "support/ProfileFile.h"
#include "remote/RemoteDialogs.h"
#include "remote/RemoteEditors.h"
#include "remote/WarnOkForm.h"
#include "remote/WarnYesNoForm.h"
#include "link/UnitTexts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

using namespace qor;

namespace {

// Holds the session token for the lifetime of a handler that checked busy() first, so
// nested input that arrives while it waits on the unit is refused. The hourglass is for
// work that asks nothing of the user: over a dialog it would make a waiting window look
// hung.
class ActionScope {
public:
    // Hourglass shows the wait cursor for the scope's life; KeepCursor leaves the cursor as it is,
    // for handlers that open dialogs.
    enum Cursor { Hourglass, KeepCursor };
    // The token is joined before the cursor changes, and the member is released only when the
    // scope ends.
    explicit ActionScope(TComm& comm, Cursor cursor = Hourglass)
        : token_(SessionToken::join(comm)), hourglass_(cursor == Hourglass)
    {
        if (hourglass_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The cursor is restored only when this scope set it, so the application's override-cursor
    // stack stays balanced.
    ~ActionScope()
    {
        if (hourglass_)
            QApplication::restoreOverrideCursor();
    }

private:
    SessionToken token_;
    bool hourglass_;
};

} // namespace

void TTLQForm::setWarningWindows(TWarnOkForm* ok, TWarnYesNoForm* yesNo)
{
    warnOk_ = ok;
    warnYesNo_ = yesNo;
}

void TTLQForm::setAboutBox(TAboutBox* about)
{
    about_ = about;
}

void TTLQForm::setEditors(RemoteEditors* editors)
{
    editors_ = editors;
}

// A linear search over the preset rows; -1 when the widget is not one of them, which callers treat
// as "ignore".
int TTLQForm::rowIndex(const TImageControl* row) const
{
    for (int i = 0; i < PresetRows; ++i)
        if (presetRows[i] == row)
            return i;
    return -1;
}

int TTLQForm::slotIndex(const TImageControl* image) const
{
    for (int i = 0; i < ModuleSlots; ++i)
        if (moduleImages[i] == image)
            return i;
    return -1;
}

// ---------------------------------------------------------------- preset rows

void TTLQForm::ImageP1MouseMove(TImageControl* row, QMouseEvent*)
{
    popupTarget = presetlist::recordOfRow(rowIndex(row), model.listOffset());
}

void TTLQForm::ImageP1MouseDown(TImageControl* row, QMouseEvent* e)
{
    if (busy())
        return;
    const int i = rowIndex(row);
    if (i < 0)
        return;
    // A name being edited is taken first, so that a copy from the popup menu gets it.
    if (nameEdit->isVisible())
        AcceptName();
    // The right button opens the popup before any ActionScope exists, so no token is held while
    // the menu waits.
    if (e->button() == Qt::RightButton) {
        popupTarget = presetlist::recordOfRow(i, model.listOffset());
        PopupMenu1->popup(row->mapToGlobal(e->position().toPoint()));
        return;
    }
    // Buttons other than left and right still take the scope briefly, then return without
    // selecting.
    ActionScope scope(Comm1);
    if (e->button() != Qt::LeftButton)
        return;
    // listMark_ is set before select, so keyboard moves continue from the clicked row even if the
    // model redraws the list.
    listMark_ = presetlist::positionOfRow(i, model.listOffset());  // the keys go on from here
    model.select(presetlist::recordOfRow(i, model.listOffset()), QStringLiteral("panel click"));
}

// ---------------------------------------------------------------- module row

void TTLQForm::Image1MouseDown(TImageControl* image, QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || busy())
        return;
    const int slot = slotIndex(image);
    const PresetRecord* rec = current();
    // No slot or no current preset means the click does nothing and no drag state is set.
    if (slot < 0 || !rec)
        return;
    const int kind = rec->chain(slot);
    const ModuleKindInfo* k = moduleKindInfo(kind);
    if (!k)
        return;  // no such module: no clicks, no drag
    slotClicked = slot;
    keyModule_ = slot;  // the keys go on from here
    const QPoint p = e->position().toPoint();
    // The edit area is tested first and wins where it overlaps the switch; a press outside both
    // areas starts a possible drag, but only for modules that are not fixed.
    if (editArea_.contains(p)) {
        moduleEditArea(slot, kind);
    } else if (!onOffArea_.contains(p)) {
        if (!k->fixed) {
            dragSlot_ = slot;
            dragStart_ = e->globalPosition().toPoint();
            dragging_ = false;
        }
    } else {
        moduleOnOff(slot, kind);
    }
}

void TTLQForm::Image1MouseMove(TImageControl*, QMouseEvent* e)
{
    if (dragSlot_ < 0 || !(e->buttons() & Qt::LeftButton))
        return;
    // A drag begins once the pointer has moved 10 pixels by Manhattan distance, e.g. 6 right and 4
    // down; the closed-hand cursor is pushed once, when dragging_ turns true.
    if (!dragging_ && (e->globalPosition().toPoint() - dragStart_).manhattanLength() >= 10) {
        dragging_ = true;
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    }
}

void TTLQForm::Image1MouseUp(TImageControl*, QMouseEvent* e)
{
    // Drag state is cleared before any early return, so every release ends the drag; the cursor is
    // restored only when the move handler pushed it.
    const int from = dragSlot_;
    const bool wasDragging = dragging_;
    dragSlot_ = -1;
    dragging_ = false;
    if (!wasDragging)
        return;
    QApplication::restoreOverrideCursor();
    if (e->button() != Qt::LeftButton)
        return;
    QWidget* target = childAt(mapFromGlobal(e->globalPosition().toPoint()));
    // Only slots 1 to 10 accept a drop; a release anywhere else, or while busy, leaves the chain
    // unchanged.
    for (int t = 1; t <= 10; ++t)
        if (moduleImages[t] == target) {
            if (!busy()) {
                ActionScope scope(Comm1);
                model.moveModule(from, t);
            }
            return;
        }
}

void TTLQForm::warningRule(const char* key)
{
    ProfileFile ini(skinPath_);
    // A stored 0 for the key means the warning was turned off; a missing key reads as 1, so it
    // shows. It is written as 0 only when warnOk returns true.
    if (ini.readInt("Warnings", key, 1) == 0 || !warnOk_)
        return;
    if (dialogs_.warnOk(*warnOk_))
        ini.writeInt("Warnings", key, 0);
}

void TTLQForm::moduleEditArea(int, int kind)
{
    // Only the AGC and Delay kinds warn before their editor opens.
    if (kind == ModAgc || kind == ModDelay)
        warningRule(moduleKindInfo(kind)->warningKey);
    if (editors_)
        editors_->open(kind);
}

void TTLQForm::moduleOnOff(int slot, int kind)
{
    const ModuleKindInfo* k = moduleKindInfo(kind);
    const PresetRecord* rec = current();
    if (!k || !rec || k->block < 0)
        return;  // the input has no switch
    // The warning applies only when switching a module on, i.e. while it is currently off.
    if (k->warningKey && !PanelModel::moduleOn(*rec, slot))
        warningRule(k->warningKey);
    // A row press during the wait would activate a preset whose frames the port drops.
    ActionScope scope(Comm1, ActionScope::KeepCursor);
    model.switchModule(slot);
}

// ---------------------------------------------------------------- copy and paste

void TTLQForm::drawPasteArmed()
{
    pasteButton->drawFrom(bmpSelect_, pasteArmedPoint_);
}

void TTLQForm::CopyItemClick(int record)
{
    // Records outside 0 to ImageRecords-1, such as -1 when nothing is selected, are ignored.
    if (record < 0 || record >= ImageRecords)
        return;
    model.copy(record);
    PasteItem->setEnabled(true);
    pasteButton->setEnabled(true);
    drawPasteArmed();
}

void TTLQForm::PasteItemClick(int record)
{
    // Paste needs a filled clipboard and the yes/no window, and it happens only when the question
    // is confirmed.
    if (record < 0 || record >= ImageRecords || !model.clipboardFull() || !warnYesNo_)
        return;
    if (dialogs_.confirmPaste(*warnYesNo_))
        model.paste(record);
}

bool TTLQForm::eventFilter(QObject* o, QEvent* e)
{
    // Tab pressed on a child control is handled by tabKey; the window's own Tab goes through
    // event() instead.
    if (e->type() == QEvent::KeyPress && o != this && tabKey(static_cast<QKeyEvent*>(e)))
        return true;
    // Keys the name or holder box does not use (nameEditKey returns false) reach the box as usual.
    if ((o == nameEdit || o == holderEdit) && e->type() == QEvent::KeyPress)
        return nameEditKey(static_cast<QLineEdit*>(o), static_cast<QKeyEvent*>(e)->key());
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- skin buttons

void TTLQForm::drawButtonResting(TImageControl* b)
{
    // While the clipboard holds a preset, the paste button rests on its armed picture instead of
    // the plain one.
    if (b == pasteButton && model.clipboardFull())
        drawPasteArmed();
    else
        b->drawFrom(bmpUnselect_);
}

void TTLQForm::ButtonMouseDown(TImageControl* b, QMouseEvent* e)
{
    if (busy())
        return;
    if (nameEdit->isVisible())
        AcceptName();
    if (e->button() == Qt::LeftButton) {
        // A press marks the button; the release acts only if the mark survives, so dragging off
        // the button and releasing cancels it.
        pressedMarks_.insert(b);
        b->drawFrom(bmpSelect_);
    }
}

void TTLQForm::ButtonMouseMove(TImageControl* b, QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // A point exactly at width or height still counts as inside the button.
    if (pressedMarks_.contains(b) && (p.x() < 0 || p.y() < 0 || p.x() > b->width() || p.y() > b->height())) {
        drawButtonResting(b);
        pressedMarks_.remove(b);
    }
}

void TTLQForm::ButtonMouseUp(TImageControl* b, QMouseEvent* e)
{
    if (busy())
        return;
    {
        // Actions open dialogs (About, files, paste question); the unit transfers
        // show their own hourglass.
        ActionScope scope(Comm1, ActionScope::KeepCursor);
        if (e->button() == Qt::LeftButton && pressedMarks_.contains(b)) {
            ButtonAction(b);
            drawButtonResting(b);
            pressedMarks_.remove(b);
        }
    }
    // This runs after the scope has ended and any dialog has closed.
    unsetCursor();
}

void TTLQForm::HelpClick()
{
    if (!dialogs_.openDocument(manualPath_))
        dialogs_.message(this, unittext::qorCaption(), qor::manualOpenFailureText(qor::whyNotOpened(manualPath_), manualPath_),
                         RemoteDialogs::Icon::Warning);
}

void TTLQForm::ButtonAction(TImageControl* b)
{
    if (b == exitButton) {
        // exitConfirmed_ is set so the closeEvent that follows exitRequested does not ask a second
        // time.
        if (confirmExit()) {
            exitConfirmed_ = true;
            emit ending();
            emit exitRequested();
        }
    } else if (b == helpButton) {
        HelpClick();
    } else if (b == infoButton) {
        if (about_)
            dialogs_.about(*about_);
    } else if (b == copyButton) {
        CopyItemClick(model.selected());
    } else if (b == pasteButton) {
        PasteItemClick(model.selected());
    } else if (b == nameEditButton) {
        StartNameEdit(nameLabel);
    } else if (b == scrollUpButton) {
        model.scrollBy(-1);
    } else if (b == scrollDownButton) {
        model.scrollBy(1);
    } else if (b == saveDiskButton) {
        model.run(PanelModel::Transfer::SaveToDisk);
    } else if (b == loadDiskButton) {
        model.run(PanelModel::Transfer::LoadFromDisk);
    } else if (b == saveCardButton) {
        model.run(PanelModel::Transfer::SaveToCard);
    } else if (b == loadQorButton) {
        model.run(PanelModel::Transfer::LoadFromUnit);
    } else if (b == saveQorButton) {
        model.saveToUnit();
    }
}

// ---------------------------------------------------------------- window, keys, timer

void TTLQForm::FormMouseDown(QMouseEvent* e)
{
    if (nameEdit->isVisible())
        AcceptName();
    // Only a press in the top 40 pixels starts moving the window.
    if (e->button() == Qt::LeftButton && e->position().y() <= 40) {
        windowDrag_ = true;
        windowDragPoint_ = e->position().toPoint();
    }
}

void TTLQForm::FormMouseMove(QMouseEvent* e)
{
    // The window moves by the pointer's offset from the press point, which keeps that point under
    // the cursor.
    if (windowDrag_)
        move(pos() + (e->position().toPoint() - windowDragPoint_));
}

void TTLQForm::FormMouseUp(QMouseEvent*)
{
    windowDrag_ = false;
}

void TTLQForm::keyPressEvent(QKeyEvent* e)
{
    // Only Ctrl, Shift and Alt are compared, so keypad or meta flags do not block the shortcuts;
    // F1 works with any modifiers.
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_F1) {
        HelpClick();
    } else if (e->key() == Qt::Key_F2 && mods == Qt::NoModifier) {
        ToggleCompare();
    } else if (e->key() == Qt::Key_Z && mods == Qt::ControlModifier) {
        Undo();
    } else if ((e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))
               || (e->key() == Qt::Key_Y && mods == Qt::ControlModifier)) {
        Redo();
    } else if (!navigationKey(e)) {
        QWidget::keyPressEvent(e);
    }
}


