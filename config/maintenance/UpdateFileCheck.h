// Validates an update file without a unit: the same reader and checks as the
// update, summarised for `qorctl firmware --check`.
#pragma once

#include "config/maintenance/UpdateMessages.h"

#include <QString>
#include <cstdint>

namespace qor {

struct UpdateFileSummary {
    UpdateResult result = UpdateResult::Done;   // Done, FileMissing, InvalidFile or WrongChecksum
    QString detail;                             // what was wrong, with its line number
    int records = 0;                            // data records
    qint64 bytes = 0;                           // data bytes in them
    uint32_t lowest = 0;                        // lowest unit address written (record address + 0x040000)
    uint32_t highest = 0;                       // highest unit address written; valid when bytes > 0
};

UpdateFileSummary checkUpdateFile(const QString& path);

} // namespace qor
