// Reads and checks a whole update file before anything is sent: the
// identification line, every data record, that there is at least one, and that
// each lands inside the firmware area. Used by the update itself (which sends
// only a file that passed) and by `qorctl firmware --check`.
#pragma once

#include "config/maintenance/UpdateFile.h"
#include "config/maintenance/UpdateMessages.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qor {

struct UpdateFileSummary {
    UpdateResult result = UpdateResult::Done;   // Done, FileMissing, InvalidFile or WrongChecksum
    QString detail;                             // what was wrong, with its line number
    int records = 0;                            // data records
    qint64 bytes = 0;                           // data bytes in them
    uint32_t lowest = 0;                        // lowest unit address written (record address + 0x040000)
    uint32_t highest = 0;                       // highest unit address written; valid when bytes > 0
    int lines = 0;                              // lines in the file, the identification included
    std::vector<SRecord> data;                  // the data records in file order, when asked for
    QStringList notes;                          // accepted oddities (overlaps with the same bytes), with their lines
};

// `keepRecords`: also hand out the checked records, so that what is sent is
// exactly what was checked (the file is read once).
UpdateFileSummary checkUpdateFile(const QString& path, bool keepRecords = false);

} // namespace qor
