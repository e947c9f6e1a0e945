// The main window without a mouse: Tab and Shift+Tab go round the transfer buttons,
// the name field, the module row and the preset list; the arrows move the list's mark
// or choose a module; Enter and Space act as a click on what is framed. Every action
// goes through the click handlers themselves, so it meets the same busy and session
// rules as the mouse.
#include "remote/TLQForm.h"

#include "remote/ListCursor.h"
#include "panel/PresetList.h"
#include "support/FocusFrame.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <optional>

using namespace qor;
using presetlist::CursorMove;

namespace {

constexpr int TransferButtons = 5;
// Tab order: the five transfer buttons, then these.
constexpr int KeyStops = TransferButtons + 3;

// A left click at `local` inside `target`, as the window system would deliver it.
template <class Handler>
void leftClick(QWidget* target, QPoint local, Handler&& handler, bool release = false)
{
    const QPointF global(target->mapToGlobal(local));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    handler(press, QEvent::MouseButtonPress);
    if (!release)
        return;
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(local), global, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    handler(up, QEvent::MouseButtonRelease);
}

// A point of `area` outside `notIn`, for a click that must land in one hot area only;
// (-1, -1) when there is none.
QPoint pointIn(const QRect& area, const QRect& notIn)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!notIn.contains(QPoint(x, y)))
                return {x, y};
    return {-1, -1};
}

} // namespace

QWidget* TTLQForm::keyTarget() const
{
    TImageControl* const transfers[TransferButtons] = {loadQorButton, saveQorButton, loadDiskButton, saveDiskButton,
                                                       saveCardButton};
    switch (keyStop_) {
    case KeyStop::None: return nullptr;
    case KeyStop::Transfer: return transfers[keyTransfer_];
    case KeyStop::NameField: return nameLabel;
    case KeyStop::Modules: return moduleImages[size_t(keyModule_)];
    case KeyStop::List: {
        const int row = presetlist::rowOfPosition(listMark_, model.listOffset());
        return row < 0 ? nullptr : presetRows[size_t(row)];
    }
    }
    return nullptr;
}

void TTLQForm::showKeyFocus()
{
    if (!focusFrame)
        return;
    QWidget* target = keyTarget();
    QRect framed = target ? target->geometry() : QRect();
    // A module under the cover cannot be reached: the frame goes round the whole cover
    // rather than round a piece of the row beneath it.
    if (keyStop_ == KeyStop::Modules && inactiveCover && !inactiveCover->isHidden() &&
        inactiveCover->geometry().intersects(framed))
        framed = inactiveCover->geometry().united(framed);
    focusFrame->frame(framed);
    // The framed control holds the focus, so that a screen reader follows the keys.
    if (target && isActiveWindow() && !nameEdit->isVisible() && !holderEdit->isVisible()) {
        target->installEventFilter(this);  // its Tab comes here (once: Qt keeps one entry per filter)
        target->setFocus(Qt::TabFocusReason);
    }
}

void TTLQForm::enterList()
{
    // The mark starts at the current preset when it is in view, else where it was
    // left when that is in view, else at the top row.
    keyStop_ = KeyStop::List;
    const int current = presetlist::positionOfRecord(model.selected());
    if (current >= 0 && presetlist::rowOfPosition(current, model.listOffset()) >= 0)
        listMark_ = current;
    else if (presetlist::rowOfPosition(listMark_, model.listOffset()) < 0)
        listMark_ = model.listOffset();
}

// Tab is taken here rather than in focusNextPrevChild(), which Qt also calls when a
// focused control is hidden or disabled: that must not move the keyboard's place.
bool TTLQForm::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress && tabKey(static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::event(e);
}

bool TTLQForm::tabKey(QKeyEvent* e)
{
    const int step = qor::tabStep(e);
    if (step == 0)
        return false;
    const bool next = step > 0;
    if (!skinOk_ || holderEdit->isVisible())
        return true;  // the holder box keeps the keys until Enter or Esc
    if (busy())
        return true;
    if (nameEdit->isVisible())
        AcceptName();  // leaving the box takes the name, as a press elsewhere does
    moveKeyStop(next);
    return true;
}

void TTLQForm::moveKeyStop(bool next)
{
    int stop = -1;
    switch (keyStop_) {
    case KeyStop::None: break;
    case KeyStop::Transfer: stop = keyTransfer_; break;
    case KeyStop::NameField: stop = TransferButtons; break;
    case KeyStop::Modules: stop = TransferButtons + 1; break;
    case KeyStop::List: stop = TransferButtons + 2; break;
    }
    if (stop < 0)
        stop = next ? 0 : KeyStops - 1;
    else
        stop = (stop + (next ? 1 : KeyStops - 1)) % KeyStops;
    if (stop < TransferButtons) {
        keyStop_ = KeyStop::Transfer;
        keyTransfer_ = stop;
    } else if (stop == TransferButtons) {
        keyStop_ = KeyStop::NameField;
    } else if (stop == TransferButtons + 1) {
        keyStop_ = KeyStop::Modules;
    } else {
        enterList();
        model.scrollTo(presetlist::offsetShowing(listMark_, model.listOffset()));
    }
    showKeyFocus();
}

bool TTLQForm::navigationKey(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods != Qt::NoModifier || !skinOk_)
        return false;
    const int key = e->key();
    std::optional<CursorMove> listMove;
    switch (key) {
    case Qt::Key_Up: listMove = CursorMove::Up; break;
    case Qt::Key_Down: listMove = CursorMove::Down; break;
    case Qt::Key_PageUp: listMove = CursorMove::PageUp; break;
    case Qt::Key_PageDown: listMove = CursorMove::PageDown; break;
    case Qt::Key_Home: listMove = CursorMove::Home; break;
    case Qt::Key_End: listMove = CursorMove::End; break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: break;
    default: return false;
    }
    // The edit boxes keep their own keys; the rest waits for what runs, as clicks do.
    if (nameEdit->isVisible() || holderEdit->isVisible() || busy())
        return true;
    if (listMove) {
        const CursorMove move = *listMove;
        // The first arrow only shows where the mark stands; the next ones move it.
        if (keyStop_ != KeyStop::List && (move == CursorMove::Up || move == CursorMove::Down)) {
            enterList();
            showKeyFocus();
            return true;
        }
        const presetlist::ListCursor to = presetlist::moveCursor({listMark_, model.listOffset()}, move);
        keyStop_ = KeyStop::List;
        listMark_ = to.position;
        model.scrollTo(to.listOffset);  // redraws when it moves, and with it the frame
        showKeyFocus();
        return true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        if (keyStop_ != KeyStop::Modules)
            return true;
        keyModule_ = std::clamp(keyModule_ + (key == Qt::Key_Right ? 1 : -1), 0, ModuleSlots - 1);
        showKeyFocus();
        return true;
    }
    const bool space = key == Qt::Key_Space;
    switch (keyStop_) {
    case KeyStop::None: break;
    case KeyStop::Transfer:
    case KeyStop::NameField: {
        // The name field's key is the name-edit button's click.
        auto* b = static_cast<TImageControl*>(keyStop_ == KeyStop::NameField ? nameEditButton : keyTarget());
        if (b->isEnabled())
            leftClick(b, QPoint(b->width() / 2, b->height() / 2), [&](QMouseEvent& ev, QEvent::Type t) {
                if (t == QEvent::MouseButtonPress)
                    ButtonMouseDown(b, &ev);
                else
                    ButtonMouseUp(b, &ev);
            }, true);
        break;
    }
    case KeyStop::Modules: {
        // Enter is a click on the module's edit area, Space one on its switch.
        TImageControl* image = moduleImages[size_t(keyModule_)];
        const QPoint p = space ? pointIn(onOffArea_, editArea_) : pointIn(editArea_, QRect());
        // Under the cover (no preset yet, or no unit) a click never reaches the module.
        const bool covered = inactiveCover->isVisible() &&
                             inactiveCover->geometry().contains(image->geometry().topLeft() + p);
        if (p.x() >= 0 && !covered) {
            leftClick(image, p, [&](QMouseEvent& ev, QEvent::Type t) {
                if (t == QEvent::MouseButtonPress)
                    Image1MouseDown(image, &ev);
                else
                    Image1MouseUp(image, &ev);
            }, true);
        }
        break;
    }
    case KeyStop::List: {
        model.scrollTo(presetlist::offsetShowing(listMark_, model.listOffset()));
        const int row = presetlist::rowOfPosition(listMark_, model.listOffset());
        if (row >= 0 && !space)
            leftClick(presetRows[size_t(row)], QPoint(1, 1), [&](QMouseEvent& ev, QEvent::Type) {
                ImageP1MouseDown(presetRows[size_t(row)], &ev);
            });
        break;
    }
    }
    showKeyFocus();
    return true;
}
