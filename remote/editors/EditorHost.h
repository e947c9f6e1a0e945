// What the remote panel lends its module editors: the link gate, the knob
// strip and knob speed of its own skin section, the knob cursor, a way to
// redraw the module row and the last knob touched (shared by all editors).
// Editors do not know the main window class.
#pragma once

#include <QCursor>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>

class LinkGate;
class QWidget;

namespace qor {
class SkinBudget;
struct PresetRecord;
}

namespace qor::editors {

struct EditorHost {
    LinkGate* gate = nullptr;   // whose line says whether a word still waits; null: no unit
    // Writes one word of the bound record (index as PresetRecord::setWord): the panel's
    // model is the record's one writer. Empty: the editor changes nothing.
    std::function<void(int wordIndex, uint32_t word)> write;
    // Sends one word of the bound record to the unit (block below 0: the input word), as
    // the panel's model does for every edit; empty: nothing is sent.
    std::function<void(int block, int slot, uint32_t word)> send;
    QPixmap knobStrip;          // TLQForm pot_bmp: square frames side by side
    int knobSpeed = 1;          // TLQForm pot_move_velocity; used through knobSpeed(), which bounds it
    QCursor potCursor{Qt::SizeHorCursor};
    std::function<void()> showModuleChain;   // redraws the module row after an on/off change
    // Reports a broken skin (message box "Error", program told to end). When
    // empty a plain message box is shown.
    std::function<void(const QString& text)> brokenSkin;
    QWidget* lastKnobTouched = nullptr;
    // The skin's picture budget, shared with the main window (null: no bound).
    qor::SkinBudget* skinBudget = nullptr;

    // One finished edit of the bound record (a knob gesture from press to release, a key
    // step, a switch or a button): the record as it was before, and how the unit hears of
    // the word (ModuleParam block and slot; block below 0: InputSet) and which word it is.
    std::function<void(const qor::PresetRecord& before, int block, int slot, int wordIndex)> edited;
    // Switches the module in a slot on or off, as the module row does: the panel's model
    // changes the word, sends it, records the step and redraws the row and the editors.
    // Empty (an editor without a panel): the editor turns the switch's bit as a word change.
    std::function<void(int slot)> switchModule;
    // The panel's undo, redo and A/B compare, also reachable from an editor's keys.
    std::function<void()> undo, redo, compare;
    // True while the unit plays the stored side of a comparison: nothing may be edited.
    std::function<bool()> readOnly;
    // The record the unit plays, which a read-only editor shows (the stored side).
    std::function<const qor::PresetRecord*()> shown;
};

// Reads pot_bmp and pot_move_velocity from the TLQForm section of skinFile into
// host; bitmap names are relative to the skin file's folder. False when the
// strip cannot be loaded (host unchanged).
bool loadKnobStrip(const QString& skinFile, EditorHost& host);

} // namespace qor::editors
