// Arbitrary text into the update-file reader: it must not crash, and every
// record it accepts must check out against the raw line, decoded here
// independently.
#include "config/maintenance/UpdateFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdlib>

namespace {

int nibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Aborts unless `raw` is a well-formed record whose checksum holds and whose
// address and data are those the reader handed out.
void verify(QByteArray raw, const qor::SRecord& r)
{
    if (raw.endsWith('\r')) raw.chop(1);
    if (raw.size() > qor::MaxRecordLineLength) std::abort();
    if (raw.size() < 4 || raw[0] != 'S' || raw[1] != char('0' + r.type)) std::abort();
    QList<int> bytes;
    for (qsizetype i = 2; i + 1 < raw.size(); i += 2) {
        const int hi = nibble(raw[i]), lo = nibble(raw[i + 1]);
        if (hi < 0 || lo < 0) break;
        bytes << hi * 16 + lo;
    }
    if (bytes.isEmpty()) std::abort();
    const int count = bytes[0];
    const int addrLen = r.type + 1;
    if (count < addrLen + 1 || bytes.size() < count + 1) std::abort();
    unsigned sum = 0;
    for (int i = 0; i <= count; ++i) sum += unsigned(bytes[i]);
    if ((sum & 0xFF) != 0xFF) std::abort();
    uint32_t address = 0;
    for (int i = 1; i <= addrLen; ++i) address = (address << 8) | uint32_t(bytes[i]);
    if (address != r.address || r.data.size() != count - addrLen - 1) std::abort();
    for (int i = 0; i < r.data.size(); ++i)
        if (uint8_t(r.data[i]) != bytes[1 + addrLen + i]) std::abort();
}

void run(const QByteArray& text)
{
    QByteArray copy = text;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    qor::UpdateFileReader reader(buf);
    if (!reader.readIdentification()) return;
    const QList<QByteArray> lines = text.split('\n');
    for (;;) {
        qor::SRecord r;
        const auto step = reader.next(r);
        if (step == qor::UpdateFileReader::Step::End || step == qor::UpdateFileReader::Step::BadRecord) return;
        if (step == qor::UpdateFileReader::Step::Record) {
            if (r.line < 1 || r.line > lines.size()) std::abort();
            verify(lines[r.line - 1], r);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    run(text);
    // Most inputs lack the identification line; try them as a file body too.
    run(QByteArray(qor::UpdateFileIdentification) + "\n" + text);
    return 0;
}
