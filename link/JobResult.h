// How a job on the unit ended (a configuration or preset transfer, a file transfer, the
// firmware update): ok, and what the user was told. Jobs with finer outcomes keep them
// here too: their own state code and a detail for logs and scripts.
#pragma once

#include <QString>

namespace qor {

struct JobResult {
    bool ok = false;
    // The text of the error box the job ended with; empty on success and when nothing
    // was said (the user answered No, a dialog was cancelled).
    QString text;
    // The job's own outcome code (the firmware update's UpdateResult); 0 for none.
    int state = 0;
    // More precise than `text` (the line of a bad record); for logs and scripts.
    QString detail;

    explicit operator bool() const { return ok; }

    static JobResult done() { return {true, {}, 0, {}}; }
    static JobResult failed(const QString& text = {}) { return {false, text, 0, {}}; }
};

}  // namespace qor
