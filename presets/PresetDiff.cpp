/*
 * Compares two preset files of one kind and collects one PresetDifference for each header, holder
 * name or record that differs. DiffPresetFiles checks both sizes, then walks the layout of the
 * kind. Headers and records are copied out of the raw bytes at their file offsets.
 * RecordDifferences then lists differing fields, printing words as hex, dates as year-month-day
 * and chains as comma lists. RecordDifferences is public, so it also serves single-record
 * comparisons.
 */
#include "presets/PresetDiff.h"

#include "presets/NameText.h"

#include <cstring>

namespace qor {

namespace {

// Labels indexed by module word number, printed beside each differing moduleWord.
const char* const wordNames[PresetRecord::ModuleWords] = {
    "sub", "equaliser band 1", "equaliser band 2", "equaliser band 3", "equaliser band 4", "AGC", "expander",
    "compressor", "de-esser", "phase", "delay", "reverb", "unused", "unused", "unused", "unused", "unused", "unused",
    "unused", "limiter"};

// toUpper also turns the prefix into 0X, so replace puts the lowercase x back; 255 prints as
// 0x000000FF.
QString hex32(uint32_t v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"); }


QString chainText(const PresetRecord& r)
{
    QStringList ids;
    for (int j = 0; j < PresetRecord::ChainSlots; ++j) ids << QString::number(r.chain(j));
    return ids.join(QLatin1Char(','));
}

// Copies without a bounds check; DiffPresetFiles has already required both files to be exactly the
// kind's size.
PresetRecord recordAt(const QByteArray& file, int offset)
{
    PresetRecord r;
    std::memcpy(r.bytes.data(), file.constData() + offset, PresetRecord::Size);
    return r;
}

AreaHeader headerAt(const QByteArray& file)
{
    AreaHeader h;
    std::memcpy(h.bytes.data(), file.constData(), AreaHeader::Size);
    return h;
}

void diffHeaders(const QByteArray& a, const QByteArray& b, std::vector<PresetDifference>& out)
{
    const AreaHeader ha = headerAt(a), hb = headerAt(b);
    // Equal headers add no entry; otherwise at least one field line follows, because the accessors
    // together cover all 16 bytes.
    if (ha == hb) return;
    PresetDifference d;
    d.label = QStringLiteral("header");
    if (ha.magic() != hb.magic()) d.fields << QStringLiteral("magic: %1 | %2").arg(hex32(ha.magic()), hex32(hb.magic()));
    if (ha.headerValue() != hb.headerValue())
        d.fields << QStringLiteral("value: %1 | %2").arg(ha.headerValue()).arg(hb.headerValue());
    auto date = [](uint32_t v) {
        // Splits the value the way TodayAsHeaderDate builds it: year from the upper 16 bits, then
        // month and day padded to two digits.
        return QStringLiteral("%1-%2-%3").arg(v >> 16).arg((v >> 8) & 0xFF, 2, 10, QLatin1Char('0')).arg(v & 0xFF, 2, 10, QLatin1Char('0'));
    };
    if (ha.date() != hb.date()) d.fields << QStringLiteral("date: %1 | %2").arg(date(ha.date()), date(hb.date()));
    // Only the CRCs are printed, even when only the complements differ.
    if (ha.areaCrc() != hb.areaCrc() || ha.areaCrcInverse() != hb.areaCrcInverse())
        d.fields << QStringLiteral("area checksum: %1 | %2").arg(ha.areaCrc(), 4, 16, QLatin1Char('0')).arg(hb.areaCrc(), 4, 16, QLatin1Char('0'));
    out.push_back(d);
}

void diffRecord(const PresetRecord& a, const PresetRecord& b, const QString& label, std::vector<PresetDifference>& out)
{
    const QStringList fields = RecordDifferences(a, b);
    if (fields.isEmpty()) return;
    // Fields in member order: label, name A, name B, field lines.
    out.push_back({label, quotedName(a.name()), quotedName(b.name()), fields});
}

} // namespace

QStringList RecordDifferences(const PresetRecord& a, const PresetRecord& b)
{
    QStringList f;
    // Identical records give an empty list, so diffRecord adds no entry.
    if (a == b) return f;
    // The raw comparison from byte 1 over NameBytes reports a byte difference there even when the
    // two name() strings are equal; both names then print the same.
    if (a.name() != b.name() || std::memcmp(a.bytes.data() + 1, b.bytes.data() + 1, PresetRecord::NameBytes) != 0)
        f << QStringLiteral("name: %1 | %2").arg(quotedName(a.name()), quotedName(b.name()));
    if (a.sortIndex() != b.sortIndex()) f << QStringLiteral("sortIndex: %1 | %2").arg(a.sortIndex()).arg(b.sortIndex());
    // The 14 chain bytes are compared raw but printed as the ids that chain() returns.
    if (std::memcmp(a.bytes.data() + PresetRecord::ChainOffset, b.bytes.data() + PresetRecord::ChainOffset, 14) != 0)
        f << QStringLiteral("chain: %1 | %2").arg(chainText(a), chainText(b));
    // These six bytes are only flagged, never printed.
    if (std::memcmp(a.bytes.data() + 0x22, b.bytes.data() + 0x22, 6) != 0)
        f << QStringLiteral("reserved bytes");
    if (a.inputWord() != b.inputWord())
        f << QStringLiteral("inputWord input: %1 | %2").arg(hex32(a.inputWord()), hex32(b.inputWord()));
    for (int i = 0; i < PresetRecord::ModuleWords; ++i)
        if (a.moduleWord(i) != b.moduleWord(i))
            f << QStringLiteral("moduleWord[%1] %2: %3 | %4")
                     .arg(i)
                     .arg(QLatin1String(wordNames[i]), hex32(a.moduleWord(i)), hex32(b.moduleWord(i)));
    if (a.crc() != b.crc() || a.crcInverse() != b.crcInverse())
        f << QStringLiteral("checksum: %1 | %2").arg(a.crc(), 4, 16, QLatin1Char('0')).arg(b.crc(), 4, 16, QLatin1Char('0'));
    return f;
}

bool DiffPresetFiles(const QByteArray& a, const QByteArray& b, PresetFileKind kind, std::vector<PresetDifference>& out,
                     QString& error)
{
    // Both sizes must match exactly, which is stricter than acceptPresetFileData, which takes
    // longer data.
    const int size = presetFileSize(kind);
    if (a.size() != size || b.size() != size) {
        error = QStringLiteral("Invalid Preset Data File.");
        return false;
    }
    // out is cleared only after the size check, so a refused call leaves earlier results in place.
    out.clear();
    switch (kind) {
    case PresetFileKind::AllPresets:
        diffHeaders(a, b, out);
        for (int n = 0; n < InternalPresets; ++n) {
            // Presets are taken in display order, each at its record offset behind the header;
            // DisplayToRecord(n) = 3 gives 16 + 3 * 128 = 400.
            const int offset = AreaHeader::Size + DisplayToRecord(n) * PresetRecord::Size;
            diffRecord(recordAt(a, offset), recordAt(b, offset), QStringLiteral("Preset %1").arg(n + 1), out);
        }
        break;
    case PresetFileKind::CardPresets: {
        diffHeaders(a, b, out);
        // The holder name is compared raw over all its bytes but shown only up to its first NUL.
        if (a.mid(AreaHeader::Size, HolderNameBytes) != b.mid(AreaHeader::Size, HolderNameBytes)) {
            auto text = [](const QByteArray& f) {
                const QByteArray raw = f.mid(AreaHeader::Size, HolderNameBytes);
                const int end = raw.indexOf('\0');
                return quotedName((end < 0 ? raw : raw.left(end)).toStdString());
            };
            out.push_back({QStringLiteral("card holder name"), text(a), text(b), {}});
        }
        for (int slot = 0; slot < 3; ++slot) {
            // Each card slot spans two records. Slot B starts at 16 + 32 + 256 = 304; only its
            // first record is diffed field by field.
            const int offset = AreaHeader::Size + HolderNameBytes + slot * 2 * PresetRecord::Size;
            const QString letter = QString(QChar('A' + slot));
            diffRecord(recordAt(a, offset), recordAt(b, offset), QStringLiteral("Preset %1").arg(letter), out);
            if (std::memcmp(a.constData() + offset + PresetRecord::Size, b.constData() + offset + PresetRecord::Size,
                            PresetRecord::Size) != 0)
                out.push_back({QStringLiteral("Preset %1 slot, unused half").arg(letter), {}, {}, {}});
        }
        break;
    }
    case PresetFileKind::SinglePreset:
        // A single-preset file is a bare record with no header.
        diffRecord(recordAt(a, 0), recordAt(b, 0), QStringLiteral("Preset"), out);
        break;
    }
    return true;
}

} // namespace qor
