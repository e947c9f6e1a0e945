// What the firmware update needs from its surroundings: the progress window
// and error boxes. The update window implements it with widgets, qorctl with
// a text progress bar, tests with a recorder.
#pragma once

#include <QString>

namespace qor {

class UpdateUi {
public:
    virtual ~UpdateUi() = default;

    // Progress window: shown with a text and a bar maximum, moved, hidden.
    virtual void progressShow(const QString& text, int maximum) = 0;
    virtual void progressPosition(int position) = 0;
    virtual void progressHide() = 0;
    // Error box with a stop icon and an OK button.
    virtual void stop(const QString& text, const QString& caption) = 0;
    // The window's "&Yes" and "&No" buttons, disabled while an update runs.
    virtual void buttonsEnabled(bool /*enabled*/) {}
    // Lets pending window messages run (after a failed poll).
    virtual void processEvents() {}
    // The progress window's line of text (share done and time left).
    virtual void progressText(const QString& /*text*/) {}
    // While the unit is waited for, the progress window offers Cancel.
    virtual void progressCancellable(bool /*on*/) {}
    // True once the user asked to stop (Cancel, Ctrl+C).
    virtual bool cancelRequested() { return false; }
    // A short confirmation of an update that went through.
    virtual void confirm(const QString& /*text*/) {}
};

} // namespace qor
