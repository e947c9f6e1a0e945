#include "config/maintenance/UpdateFileCheck.h"

#include "config/maintenance/UpdateFile.h"

#include <QFile>
#include <QFileInfo>

namespace qor {

UpdateFileSummary checkUpdateFile(const QString& path)
{
    UpdateFileSummary s;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        s.result = UpdateResult::FileMissing;
        s.detail = QStringLiteral("%1: no such file").arg(path);
        return s;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        s.result = UpdateResult::InvalidFile;
        s.detail = QStringLiteral("%1: %2").arg(path, file.errorString());
        return s;
    }
    UpdateFileReader reader(file);
    if (!reader.readIdentification()) {
        s.result = UpdateResult::InvalidFile;
        s.detail = QStringLiteral("line 1 is not \"%1\"").arg(QLatin1String(UpdateFileIdentification));
        return s;
    }
    for (;;) {
        SRecord r;
        const auto step = reader.next(r);
        if (step == UpdateFileReader::Step::End) break;
        if (step == UpdateFileReader::Step::Skipped) continue;
        if (step == UpdateFileReader::Step::BadRecord) {
            s.result = UpdateResult::WrongChecksum;
            s.detail = reader.error();
            return s;
        }
        ++s.records;
        if (r.data.isEmpty()) continue;
        const uint32_t first = r.address + FirmwareBase;
        const uint32_t last = first + uint32_t(r.data.size()) - 1;
        if (s.bytes == 0 || first < s.lowest) s.lowest = first;
        if (s.bytes == 0 || last > s.highest) s.highest = last;
        s.bytes += r.data.size();
    }
    return s;
}

} // namespace qor
