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
    // Which line wrote each byte of the firmware area (0: none yet), and what.
    std::vector<int> writer;
    QByteArray image;
    int endLine = 0;
    bool closed = false;   // an end or count record follows the last data record
    for (;;) {
        SRecord r;
        const auto step = reader.next(r);
        if (step == UpdateFileReader::Step::End) break;
        if (step == UpdateFileReader::Step::Skipped) continue;
        if (step == UpdateFileReader::Step::BadRecord) return refuse(UpdateResult::WrongChecksum, reader.error());
        if (step == UpdateFileReader::Step::Refused) return refuse(UpdateResult::InvalidFile, reader.error());
        if (step == UpdateFileReader::Step::Termination) {
            if (!endLine) endLine = r.line;
            closed = true;
            continue;
        }
        if (step == UpdateFileReader::Step::Count) {
            // The count record tells how many data records came before it: a file
            // cut short, or with records lost on the way, shows here.
            if (r.address != uint32_t(s.records))
                return refuse(UpdateResult::InvalidFile,
                              QStringLiteral("line %1: S%2 record counts %3 data records, the file has %4 before it")
                                  .arg(r.line)
                                  .arg(r.type)
                                  .arg(r.address)
                                  .arg(s.records));
            closed = true;
            continue;
        }
        closed = false;
        if (endLine)
            return refuse(UpdateResult::InvalidFile,
                          QStringLiteral("line %1: data record after the end record in line %2").arg(r.line).arg(endLine));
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
            // Overlapping records: the same bytes twice are harmless but worth a
            // word; different bytes leave it to the order of the lines which
            // firmware the unit gets.
            if (writer.empty()) {
                writer.assign(FirmwareAreaSize, 0);
                image = QByteArray(int(FirmwareAreaSize), '\0');
            }
            const uint32_t at = first - FirmwareBase;
            int sameAs = 0;
            for (int i = 0; i < r.data.size(); ++i) {
                const int before = writer[at + uint32_t(i)];
                if (before && image[int(at) + i] != r.data[i])
                    return refuse(UpdateResult::InvalidFile,
                                  QStringLiteral("line %1: writes 0x%2 with other bytes than line %3")
                                      .arg(r.line)
                                      .arg(hex(first + uint32_t(i), 6).mid(2))
                                      .arg(before));
                if (before && !sameAs) sameAs = before;
            }
            if (sameAs)
                s.notes << QStringLiteral("line %1: overlaps line %2 with the same bytes").arg(r.line).arg(sameAs);
            for (int i = 0; i < r.data.size(); ++i) {
                writer[at + uint32_t(i)] = r.line;
                image[int(at) + i] = r.data[i];
            }
        }
        if (keepRecords) s.data.push_back(r);
    }
    // A file without a byte of data would prepare the unit, mark an untouched
    // firmware as complete and restart it.
    if (s.records == 0) return refuse(UpdateResult::InvalidFile, QStringLiteral("no data records (S1, S2 or S3)"));
    if (s.bytes == 0) return refuse(UpdateResult::InvalidFile, QStringLiteral("no data bytes in the data records"));
    // A file cut short at a line end looks whole but for its closing record:
    // objcopy ends with an end record (S7/S8/S9), srec_cat with a count record
    // (S5/S6). One of them must follow the last data record.
    if (!closed)
        return refuse(UpdateResult::InvalidFile,
                      QStringLiteral("no end record (S7, S8 or S9) or count record (S5, S6) after the last data "
                                     "record: the file may have been cut short"));
    s.lines = reader.lineNumber();
    return s;
}

} // namespace qor
