// What a running job on the unit (a transfer, the firmware update) asks of its
// surroundings, in one vocabulary for every program: progress, cancel, an error
// box and a confirmation. The windows implement it with widgets, qorctl with a
// text bar, tests with recorders; the configuration, update and preset
// interfaces add what only their jobs need (file dialogs, the record, drawing).
#pragma once

#include <QString>

namespace qor {

class JobUi {
public:
    virtual ~JobUi() = default;

    // Progress: shown with a text and a maximum, moved, hidden.
    virtual void progressShow(const QString& text, int maximum) = 0;
    virtual void progressPosition(int position) = 0;
    virtual void progressHide() = 0;
    // While the unit is waited for (block preparation), the progress offers Cancel.
    virtual void progressCancellable(bool /*on*/) {}
    // True once the user asked to stop (Cancel, Ctrl+C).
    virtual bool cancelRequested() { return false; }
    // Lets pending window messages run.
    virtual void processEvents() {}
    // Error box with a stop icon and an OK button.
    virtual void stop(const QString& text, const QString& caption) = 0;
    // A short confirmation of a job that went through.
    virtual void confirm(const QString& /*text*/) {}
};

}  // namespace qor
