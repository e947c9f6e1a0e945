#include "config/maintenance/UpdateFileCheck.h"

#include <QFile>
#include <QFileInfo>

namespace qor {

namespace {

QString hex(quint64 v, int digits)
{
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Why a record may not be written, or empty. Frames carry 32-bit addresses, so
// a target past 0xFFFFFFFF would wrap round to the bottom of the memory.
QString outsideArea(const SRecord& r)
{
    const quint64 target = quint64(r.address) + FirmwareBase;
    const quint64 end = target + quint64(r.data.size());
    const QString what = QStringLiteral("line %1: S%2 record at %3 (%4 bytes)")
                             .arg(r.line)
                             .arg(r.type)
                             .arg(hex(r.address, 2 * (r.type + 1)))
                             .arg(r.data.size());
    if (end > 0xFFFFFFFFull + 1 || target > 0xFFFFFFFFull)
        return what + QStringLiteral(" wraps past the end of the unit's address space");
    if (target >= FirmwareAreaEnd || end > FirmwareAreaEnd)
        return what + QStringLiteral(" would write at %1, outside the firmware area %2-%3")
                          .arg(hex(target, 6), hex(FirmwareBase, 6), hex(FirmwareAreaEnd - 1, 6));
    return {};
}

} // namespace

UpdateFileSummary checkUpdateFile(const QString& path, bool keepRecords)
{
    UpdateFileSummary s;
    auto refuse = [&s](UpdateResult r, const QString& detail) {
        s.result = r;
        s.detail = detail;
        s.data.clear();
        return s;
    };
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return refuse(UpdateResult::FileMissing, QStringLiteral("%1: no such file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(UpdateResult::InvalidFile, QStringLiteral("%1: %2").arg(path, file.errorString()));
    UpdateFileReader reader(file);
    if (!reader.readIdentification())
        return refuse(UpdateResult::InvalidFile,
                      QStringLiteral("line 1 is not \"%1\"").arg(QLatin1String(UpdateFileIdentification)));
    for (;;) {
        SRecord r;
        const auto step = reader.next(r);
        if (step == UpdateFileReader::Step::End) break;
        if (step == UpdateFileReader::Step::Skipped) continue;
        if (step == UpdateFileReader::Step::BadRecord) return refuse(UpdateResult::WrongChecksum, reader.error());
        const QString outside = outsideArea(r);
        if (!outside.isEmpty()) return refuse(UpdateResult::InvalidFile, outside);
        ++s.records;
        s.bytes += r.data.size();
        // Every record costs at least a frame and every byte lands in the area:
        // a file with more of either than the area holds is no firmware, and
        // keeping it would cost memory without bound.
        if (s.records > int(FirmwareAreaSize) || s.bytes > qint64(FirmwareAreaSize))
            return refuse(UpdateResult::InvalidFile,
                          QStringLiteral("line %1: more data than the firmware area holds (%2 bytes)")
                              .arg(r.line)
                              .arg(FirmwareAreaSize));
        if (!r.data.isEmpty()) {
            const uint32_t first = r.address + FirmwareBase;
            const uint32_t last = first + uint32_t(r.data.size()) - 1;
            if (s.bytes == r.data.size() || first < s.lowest) s.lowest = first;
            if (s.bytes == r.data.size() || last > s.highest) s.highest = last;
        }
        if (keepRecords) s.data.push_back(r);
    }
    // A file without a single data record would prepare the unit, mark an
    // untouched firmware as complete and restart it.
    if (s.records == 0) return refuse(UpdateResult::InvalidFile, QStringLiteral("no data records (S1, S2 or S3)"));
    s.lines = reader.lineNumber();
    return s;
}

} // namespace qor
