// What the remote panel lends its module editors: the link gate, the knob
// strip and knob speed of its own skin section, the knob cursor, a way to
// redraw the module row and the last knob touched (shared by all editors).
// Editors do not know the main window class.
#pragma once

#include <QCursor>
#include <QPixmap>
#include <QString>

#include <functional>

class LinkGate;
class QWidget;

namespace qor {
class SkinBudget;
}

namespace qor::editors {

struct EditorHost {
    LinkGate* gate = nullptr;   // null: nothing is sent
    QPixmap knobStrip;          // TLQForm pot_bmp: square frames side by side
    int knobSpeed = 1;          // TLQForm pot_move_velocity; below 1 counts as 1
    QCursor potCursor{Qt::SizeHorCursor};
    std::function<void()> showModuleChain;   // redraws the module row after an on/off change
    // Reports a broken skin (message box "Error", program told to end). When
    // empty a plain message box is shown.
    std::function<void(const QString& text)> brokenSkin;
    QWidget* lastKnobTouched = nullptr;
    // The skin's picture budget, shared with the main window (null: no bound).
    qor::SkinBudget* skinBudget = nullptr;
};

// Reads pot_bmp and pot_move_velocity from the TLQForm section of skinFile into
// host; bitmap names are relative to the skin file's folder. False when the
// strip cannot be loaded (host unchanged).
bool loadKnobStrip(const QString& skinFile, EditorHost& host);

} // namespace qor::editors
