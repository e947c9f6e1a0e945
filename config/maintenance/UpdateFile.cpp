#include "config/maintenance/UpdateFile.h"

#include <QIODevice>

namespace qor {

namespace {

// Value of one upper-case hex digit, or -1; decodeRecord treats -1 as a character to reject.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;   // lower case is not a digit here either
}

QString shown(char c)
{
    // Printable ASCII is quoted as itself; a control or high byte is shown as two hex digits, so
    // the error text stays readable.
    if (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F) return QStringLiteral("'%1'").arg(QLatin1Char(c));
    return QStringLiteral("byte 0x%1").arg(uint8_t(c), 2, 16, QLatin1Char('0'));
}

} // namespace

UpdateFileReader::UpdateFileReader(QIODevice& in) : in_(in) {}

bool UpdateFileReader::readLine(QByteArray& text, bool& ended, bool& tooLong)
{
    // Long enough for any line the format allows; longer lines are cut and
    // their rest is discarded, so memory stays bounded whatever the input.
    constexpr int Chunk = 1024;
    char buf[Chunk + 1];
    text.clear();
    ended = false;
    tooLong = false;
    // QIODevice::readLine reads at most sizeof buf - 1 = 1024 bytes and stops after a '\n'; n is
    // the byte count, or -1 on error.
    const qint64 n = in_.readLine(buf, sizeof buf);
    if (n <= 0) {
        // Nothing read although the file goes on: a read error, not its end.
        readFailed_ = !in_.atEnd();
        return false;
    }
    text = QByteArray(buf, int(n));
    if (text.endsWith('\n')) {
        ended = true;
    } else if (n == Chunk) {
        tooLong = true;
        for (;;) {
            const qint64 m = in_.readLine(buf, sizeof buf);
            if (m <= 0) break;
            if (buf[m - 1] == '\n') { ended = true; break; }
        }
    }
    // Only a line that had a line end loses a character, so a last line without one keeps all of
    // its text.
    if (ended) text.chop(1);
    if (ended && text.endsWith('\r')) text.chop(1);   // CR LF reads as LF
    // Counted only for lines actually returned, so after a call line_ is the 1-based number of the
    // line just read.
    ++line_;
    return true;
}

bool UpdateFileReader::readIdentification()
{
    QByteArray text;
    bool ended = false, tooLong = false;
    if (!readLine(text, ended, tooLong)) return false;
    // Byte-exact after the line end is removed: a trailing blank, a cut line or a last line with
    // no line end all fail.
    return ended && !tooLong && text == QByteArray(UpdateFileIdentification);
}

bool UpdateFileReader::decodeRecord(const QByteArray& text, SRecord& out, QString* why, bool anyChecked)
{
    // Sets *why when a pointer was given and returns false, so every error path is a single
    // return.
    auto fail = [why](const QString& s) {
        if (why) *why = s;
        return false;
    };
    const bool isData = text.size() >= 2 && text[0] == 'S' && text[1] >= '1' && text[1] <= '3';
    // S4 falls outside both ranges and is never decoded.
    const bool other = anyChecked && text.size() >= 2 && text[0] == 'S' && text[1] >= '5' && text[1] <= '9';
    if (!isData && !other)
        return fail(QStringLiteral("not a data record"));
    const int type = text[1] - '0';
    // Address field: 2 bytes for S1/S5/S9, 3 for S2/S6/S8, 4 for S3/S7.
    const int addrLen = isData ? type + 1 : type == 5 || type == 9 ? 2 : type == 6 || type == 8 ? 3 : 4;

    int pos = 2;
    // Reads the two hex characters at pos and advances pos by 2 only on success; value is -1 on
    // failure.
    auto byteAt = [&](int& value) {
        for (int k = 0; k < 2; ++k) {
            if (pos + k >= text.size()) {
                value = -1;
                return fail(QStringLiteral("record is shorter than its count"));
            }
            if (hexDigit(text[pos + k]) < 0) {
                value = -1;
                return fail(QStringLiteral("%1 at column %2 is not a hexadecimal digit 0-9/A-F")
                                .arg(shown(text[pos + k]))
                                .arg(pos + k + 1));
            }
        }
        value = hexDigit(text[pos]) * 16 + hexDigit(text[pos + 1]);
        pos += 2;
        return true;
    };

    int count = 0;
    if (!byteAt(count)) return false;
    // The count covers address, data and checksum: an S1 with count 3 has two address bytes, the
    // checksum and no data, the least allowed.
    if (count < addrLen + 1)
        return fail(QStringLiteral("count %1 is too small for an S%2 record").arg(count).arg(type));

    // Count, address and data bytes are summed; the low byte plus the checksum must give 0xFF.
    // Example: count 03, address 00 10 sums to 0x13, so the checksum must be EC.
    unsigned sum = unsigned(count);
    uint32_t address = 0;
    QByteArray data;
    data.reserve(count - addrLen - 1);
    // The first addrLen bytes build the address big-endian, e.g. 01 23 gives 0x0123; the rest are
    // data.
    for (int i = 0; i < count - 1; ++i) {
        int v = 0;
        if (!byteAt(v)) return false;
        sum += unsigned(v);
        if (i < addrLen)
            address = (address << 8) | uint32_t(v);
        else
            data.append(char(v));
    }
    int checksum = 0;
    if (!byteAt(checksum)) return false;
    if ((sum & 0xFF) + unsigned(checksum) != 0xFF)
        return fail(QString::asprintf("checksum %02X, expected %02X", unsigned(checksum), 0xFFu - (sum & 0xFF)));
    // out is written only after every check passed, so a failed decode leaves it untouched.
    out.type = type;
    out.address = address;
    out.data = data;
    return true;
}

UpdateFileReader::Step UpdateFileReader::next(SRecord& out)
{
    QByteArray text;
    bool ended = false, tooLong = false;
    // Cleared on each call so error() always speaks of the line just read.
    error_.clear();
    if (!readLine(text, ended, tooLong)) {
        // Taking a failed read for the end would close a half-written
        // firmware with its marker as if it were complete.
        if (!readFailed_) return Step::End;
        // line_ + 1, because the unreadable line was never counted.
        error_ = QStringLiteral("line %1: cannot be read: %2").arg(line_ + 1).arg(in_.errorString());
        return Step::BadRecord;
    }
    const bool exact = text.size() >= 2 && text[0] == 'S';
    const char kind = exact ? text[1] : 0;
    // Only an 'S' in the first column followed by 1-3 or 5-9 is decoded; S0, S4 and any other text
    // end up here.
    if (!exact || kind < '1' || kind > '9' || kind == '4') {
        // Meant as a data record but not written as one: leaving it out would
        // leave the unit's old bytes in the middle of the new firmware.
        const QByteArray looks = text.trimmed().toUpper();
        // For example " S1…" or "s1…" is Refused, while an S0 header or a comment line is Skipped.
        if (looks.size() >= 2 && looks[0] == 'S' && looks[1] >= '1' && looks[1] <= '3') {
            error_ = QStringLiteral("line %1: reads as an S%2 data record only with %3; a record must begin "
                                    "with \"S%2\" in the first column")
                         .arg(line_)
                         .arg(QLatin1Char(looks[1]))
                         .arg(text.startsWith(' ') || text.startsWith('\t') ? QStringLiteral("the leading blank removed")
                                                                             : QStringLiteral("upper-case letters"));
            return Step::Refused;
        }
        return Step::Skipped;
    }

    // The line end counts as one character, CR LF included since its CR was already chopped: 118
    // characters plus a line end give 119 and pass.
    const qsizetype length = text.size() + (ended ? 1 : 0);
    if (tooLong || length > MaxRecordLineLength) {
        error_ = QStringLiteral("line %1: longer than %2 characters").arg(line_).arg(MaxRecordLineLength);
        return Step::BadRecord;
    }
    QString why;
    if (!decodeRecord(text, out, &why, true)) {
        error_ = QStringLiteral("line %1: %2").arg(line_).arg(why);
        return Step::BadRecord;
    }
    out.line = line_;
    // Kinds 1-3 are data, 5-6 count records, whose count decodeRecord parsed into out.address, and
    // 7-9 end records.
    if (kind <= '3') return Step::Record;
    return kind <= '6' ? Step::Count : Step::Termination;
}

} // namespace qor
