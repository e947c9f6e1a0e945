// The knobs: a press, drag and release is one gesture and one edit; the wheel and
// the keys step a knob by a value or a position. Input is refused while the line is
// busy or another knob is held.
#include "remote/editors/EditorForm.h"

#include "link/LinkGate.h"
#include "link/Comm.h"
#include "link/UnitSession.h"
#include "modules/PotMath.h"

#include <algorithm>
#include <cstdlib>

namespace qor::editors {

EditorPot* TEditorForm::lastKnob() const
{
    for (EditorPot* p : pots)
        if (p == host_.lastKnobTouched)
            return p;
    return nullptr;
}

void TEditorForm::releasePots()
{
    for (EditorPot* p : pots)
        p->pressed = false;
}

int TEditorForm::DrawPot(EditorPot* pot, int position)
{
    const int p = clampPosition(position);
    pot->position = p;
    const QPixmap& strip = host_.knobStrip;
    if (!strip.isNull() && strip.height() > 0) {
        const int side = strip.height();  // in the strip's own pixels
        const int frame = frameIndex(p, stripFrames(strip.width(), side));
        QPixmap face = strip.copy(frame * side, 0, side, side);
        face.setDevicePixelRatio(strip.devicePixelRatio());  // a 2x knob face is shown unscaled
        pot->setPicture(face);
    }
    accessPot(pot);
    return p;
}

bool TEditorForm::tokenAvailable() const
{
    return !host_.gate || SessionToken::available(host_.gate->comm());
}

bool TEditorForm::gestureHeld() const
{
    for (const EditorPot* p : pots)
        if (p->pressed)
            return true;
    return false;
}

bool TEditorForm::mayEdit() const
{
    // While a word waits for the unit, or a knob is held, other input is refused rather
    // than applied: what the editor shows is always what the unit was last sent, and a
    // gesture is one undo step.
    return editable() && tokenAvailable() && !gestureHeld();
}

void TEditorForm::PotMouseDown(EditorPot* pot, int x)
{
    if (!editable() || !tokenAvailable() || gestureHeld())
        return;
    beginEdit();
    pot->grab = grabOffset(x, knobSpeed(host_.knobSpeed), pot->position);
    pot->pressed = true;
    host_.lastKnobTouched = pot;
    if (keyControl_) {
        keyControl_ = pot;  // the frame follows the knob in hand
        showKeyControl();
    }
}

void TEditorForm::PotMouseMove(EditorPot* pot, int x)
{
    // A send keeps the event loop running; pot events arriving meanwhile are
    // dropped, not queued: the next move after the send picks up the pointer.
    if (!tokenAvailable())
        return;
    if (pot->pressed) {
        const int i = pot->index;
        const PotDef& s = def_.pots[size_t(i)];
        const int p = DrawPot(pot, pointerPosition(x, knobSpeed(host_.knobSpeed), pot->grab));
        setWord(def_.moved(i, word(), p));
        const int v = def_.value(i, word());
        if (s.snap)
            DrawPot(pot, s.show(v));
        if (s.display >= 0)
            ShowDisplay(s.display, QString::fromStdString(def_.textAfterMove(i, v)));
        sendWord();
    }
}

void TEditorForm::PotMouseUp(EditorPot* pot)
{
    pot->pressed = false;
    endEdit();
}

void TEditorForm::PotWheel(EditorPot* pot, int notches)
{
    // A knob held by the mouse follows the pointer alone. Each notch is one value, so a
    // fast turn moves the knob one value a notch.
    if (!mayEdit())
        return;
    for (int i = 0; i < std::abs(notches) && mayEdit(); ++i)
        stepKnob(pot, notches > 0 ? 1 : -1, true);
}

void TEditorForm::stepLastKnob(int steps)
{
    if (!mayEdit())
        return;
    if (EditorPot* pot = lastKnob())
        stepKnob(pot, steps);
}

void TEditorForm::stepKnob(EditorPot* pot, int steps, bool byValue)
{
    // A snapping pot sits on its value grid, so a step too small to reach the
    // next value would snap straight back and the key would never move it:
    // the step goes on to the first position of the next value. The wheel steps
    // every pot so.
    const PotDef& s = def_.pots[size_t(pot->index)];
    const int v = def_.value(pot->index, word());
    if (s.snap || byValue) {
        const int dir = steps > 0 ? 1 : -1;
        for (int target = pot->position + steps; target >= PotMin && target <= PotMax && s.move(target) == v;
             target += dir)
            steps += dir;
    }
    // A step that leaves the word as it is (within one value, or at the end of
    // travel) has nothing to tell the unit: the knob turns, and no frame is sent.
    const int target = std::clamp(pot->position + steps, PotMin, PotMax);
    if (def_.moved(pot->index, word(), target) == word()) {
        host_.lastKnobTouched = pot;
        if (!s.snap && !byValue)
            DrawPot(pot, target);
        return;
    }
    PotMouseDown(pot, 0);
    PotMouseMove(pot, steps * knobSpeed(host_.knobSpeed));
    PotMouseUp(pot);
}

} // namespace qor::editors
