// What the firmware update needs from its surroundings besides a job's
// progress, cancel and error box (JobUi): the window's buttons and the
// progress window's line of text. The update window implements it with
// widgets, qorctl with a text progress bar, tests with a recorder.
#pragma once

#include "link/JobUi.h"

#include <QString>

namespace qor {

class UpdateUi : public JobUi {
public:
    // The window's "&Yes" and "&No" buttons, disabled while an update runs.
    virtual void buttonsEnabled(bool /*enabled*/) {}
    // The progress window's line of text (share done and time left).
    virtual void progressText(const QString& /*text*/) {}
};

} // namespace qor
