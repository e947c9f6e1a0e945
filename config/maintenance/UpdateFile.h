// Reader of firmware update files: one identification line, then Motorola
// S-records. Only S1/S2/S3 data records are handed out; every other line is
// skipped. Reads one line per call and never holds more than one line; the
// whole-file check (UpdateFileCheck.h) collects what the update sends.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class QIODevice;

namespace qor {

// The first line of every update file, followed by LF or CR LF.
inline constexpr char UpdateFileIdentification[] = "QOR digital firmware update";

// Longest line (line end included) the reader takes as a data record.
constexpr int MaxRecordLineLength = 119;

// Offset of the firmware image in the unit's memory.
constexpr uint32_t FirmwareBase = 0x040000;
// End of the firmware area: the unit's memory is prepared in blocks of 16 KiB from
// 0x040000 on; blocks 0 to 5 hold the firmware, block 6 (0x058000) the
// configuration record and block 7 the presets. No record may write past it.
constexpr uint32_t FirmwareAreaEnd = 0x058000;
constexpr uint32_t FirmwareAreaSize = FirmwareAreaEnd - FirmwareBase;

struct SRecord {
    int type = 0;            // 1, 2 or 3 (5 to 9 for count and end records)
    uint32_t address = 0;    // as written in the record
    QByteArray data;         // bytes between address and checksum
    int line = 0;            // 1-based line number in the file
};

class UpdateFileReader {
public:
    enum class Step { Record, Count, Termination, Skipped, End, BadRecord, Refused };

    explicit UpdateFileReader(QIODevice& in);

    // Reads line 1; false when it is not exactly the identification line.
    bool readIdentification();

    // Reads the next line. Record: `out` holds a checked data record.
    // Count: a checked S5/S6 record, the count in `out.address`. Termination: a
    // checked S7/S8/S9 end record. Skipped: any other line (S0 header, text).
    // BadRecord: a data, count or end record that is malformed or fails its
    // checksum, or a line that cannot be read. Refused: a line that reads as a
    // data record only after trimming or upper-casing (a leading blank, a
    // lower-case "s"), which would otherwise be silently left out. See error().
    // End: no more lines.
    Step next(SRecord& out);

    int lineNumber() const { return line_; }
    // What was wrong with the last bad record, for logs and qorctl.
    const QString& error() const { return error_; }

    // Decodes one record line (no line end): S1/S2/S3, or S5 to S9 when
    // `anyChecked` is set. Exposed for tests.
    static bool decodeRecord(const QByteArray& text, SRecord& out, QString* why, bool anyChecked = false);

private:
    // One line without its line end; false at end of input. `ended` tells
    // whether a line end was found, `tooLong` whether the line was cut.
    bool readLine(QByteArray& text, bool& ended, bool& tooLong);

    QIODevice& in_;
    int line_ = 0;
    bool readFailed_ = false;
    QString error_;
};

} // namespace qor
