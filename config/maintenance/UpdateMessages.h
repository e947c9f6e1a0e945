// The firmware update's outcomes and the texts the user sees for them.
#pragma once

#include <QString>
#include "link/JobResult.h"
#include "link/UnitTexts.h"

namespace qor {

enum class UpdateResult {
    Done,
    FileMissing,     // path does not name an existing file
    InvalidFile,     // first line is not the identification line
    NotReady,        // unit not ready after a block preparation
    WrongChecksum,   // a data record is malformed or fails its checksum
    NotAcknowledged, // a write frame not acknowledged after 4 sends
    Cancelled,       // the user stopped the update
};

// What a broken update leaves, said with the loss of the line and on Ctrl+C.
inline constexpr char IncompleteText[] = "The unit's firmware is incomplete: run the update again.";

// The update's own outcome in its job result, and a result compared with one.
inline UpdateResult updateResult(const JobResult& r) { return static_cast<UpdateResult>(r.state); }
inline bool operator==(const JobResult& r, UpdateResult u) { return updateResult(r) == u; }

struct UpdateMessage {
    const char* text;
    const char* caption;
};

// Text and caption of the error box for a failure; empty for Done.
constexpr UpdateMessage updateMessage(UpdateResult r)
{
    switch (r) {
    case UpdateResult::Done: return {"", ""};
    case UpdateResult::FileMissing: return {"File does not exists", "Update Firmware"};
    case UpdateResult::InvalidFile: return {"Invalid File", "Updating Firmware"};
    case UpdateResult::NotReady: return {unittext::TransmissionError, unittext::QorCaption};
    case UpdateResult::WrongChecksum: return {"Wrong Checksum", "Update"};
    case UpdateResult::NotAcknowledged: return {unittext::TransmissionErrorBang, unittext::QorCaption};
    case UpdateResult::Cancelled:
        return {"The firmware update was cancelled. The unit's firmware is incomplete: run the update again.",
                "Update Firmware"};
    }
    return {"", ""};
}

} // namespace qor
