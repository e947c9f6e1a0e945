// The editor window without a mouse: Tab and Shift+Tab go round the knobs, the switch,
// the buttons and the close button; the arrows turn a knob; Enter and Space press what
// is framed through the pointer's own handlers; the panel's undo, redo and compare keys.
#include "remote/editors/EditorForm.h"

#include "support/FocusFrame.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace qor::editors {

void TEditorForm::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = e->key();
    const std::function<void()>* panel = nullptr;
    if (mods == Qt::ControlModifier && key == Qt::Key_Z)
        panel = &host_.undo;
    else if ((mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z)
             || (mods == Qt::ControlModifier && key == Qt::Key_Y))
        panel = &host_.redo;
    else if (mods == Qt::NoModifier && key == Qt::Key_F2)
        panel = &host_.compare;
    if (!panel) {
        FormKeyDown(key);
        return;
    }
    // Undo, redo and the comparison wait for the knob in hand to be let go; the panel
    // refuses them itself while anything talks to the unit.
    if (*panel && !gestureHeld())
        (*panel)();
}

void TEditorForm::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        closeEditor();
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!pressKeyControl() && onOffSwitch)
            OnOffMouseDown(Qt::LeftButton);
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepLastKnob(1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        stepLastKnob(-1);
        break;
    case Qt::Key_PageUp:
        stepLastKnob(10);
        break;
    case Qt::Key_PageDown:
        stepLastKnob(-10);
        break;
    default:
        break;
    }
}

std::vector<QWidget*> TEditorForm::keyStops() const
{
    std::vector<QWidget*> stops(pots.begin(), pots.end());
    if (onOffSwitch)
        stops.push_back(onOffSwitch);
    stops.insert(stops.end(), buttons.begin(), buttons.end());
    stops.push_back(closeButton);
    return stops;
}

// Tab is taken here rather than in focusNextPrevChild(), which Qt also calls when a
// focused control is disabled (the equaliser's bandwidth knob under a shelf).
bool TEditorForm::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress && tabKey(static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::event(e);
}

bool TEditorForm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && o != this && tabKey(static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::eventFilter(o, e);
}

bool TEditorForm::tabKey(QKeyEvent* e)
{
    const int step = qor::tabStep(e);
    if (step == 0)
        return false;
    const bool next = step > 0;
    if (!skinOk_ || gestureHeld())
        return true;
    const std::vector<QWidget*> stops = keyStops();
    const int n = int(stops.size());
    QWidget* from = keyControl_ ? keyControl_ : static_cast<QWidget*>(lastKnob());
    const auto at = std::find(stops.begin(), stops.end(), from);
    int i = at == stops.end() ? (next ? -1 : n) : int(at - stops.begin());
    i = (i + (next ? 1 : -1) + n) % n;
    keyControl_ = stops[size_t(i)];
    // A knob reached by Tab is the one the arrow keys turn.
    for (EditorPot* p : pots)
        if (p == keyControl_)
            host_.lastKnobTouched = p;
    showKeyControl();
    return true;
}

void TEditorForm::showKeyControl()
{
    if (!focusFrame || !keyControl_)
        return;
    focusFrame->frame(keyControl_->geometry());
    if (isActiveWindow()) {
        keyControl_->installEventFilter(this);  // its Tab comes here
        keyControl_->setFocus(Qt::TabFocusReason);  // a screen reader follows the keys
    }
}

bool TEditorForm::pressKeyControl()
{
    auto* c = qobject_cast<EditorControl*>(keyControl_);
    if (!c || qobject_cast<EditorPot*>(c))
        return false;
    // The same handlers as the pointer, so the same rules hold.
    const QPointF local(c->width() / 2, c->height() / 2);
    const QPointF global(c->mapToGlobal(local.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    if (c->onDown)
        c->onDown(&press);
    if (c->onUp)
        c->onUp(&release);
    return true;
}

} // namespace qor::editors
