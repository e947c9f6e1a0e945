/*
 * Maps a preset file's bytes to its presets and checks them as a load would. presetSlots gives
 * each preset's user-facing number and record offset for the file's kind. recordAt copies a record
 * from such an offset, and presetLabel and presetFileFindings build on both. readPresetFile reads
 * within the kind's size limit, runs acceptPresetFileData, and then truncates to the kind's size.
 */
#include "modules/PresetFileView.h"
#include "link/UnitTexts.h"

#include "presets/Crc16.h"

#include <cstring>

namespace qor::modules {

std::vector<PresetSlot> presetSlots(PresetFileKind kind)
{
    std::vector<PresetSlot> out;
    switch (kind) {
    case PresetFileKind::AllPresets:
        // User number n+1 sits at record position DisplayToRecord(n), so the numbering need not
        // follow storage order.
        for (int n = 0; n < InternalPresets; ++n)
            out.push_back({QString::number(n + 1), AreaHeader::Size + DisplayToRecord(n) * PresetRecord::Size});
        break;
    case PresetFileKind::CardPresets:
        // Three slots, A to C, begin two records apart after the header and holder name; only the
        // first record of each pair is listed.
        for (int slot = 0; slot < 3; ++slot)
            out.push_back({QString(QChar('A' + slot)),
                           AreaHeader::Size + HolderNameBytes + slot * 2 * PresetRecord::Size});
        break;
    case PresetFileKind::SinglePreset: out.push_back({QString(), 0}); break;
    }
    return out;
}

// `offset` must leave PresetRecord::Size bytes in `file`. Offsets from presetSlots on data
// accepted for that kind satisfy this.
PresetRecord recordAt(const QByteArray& file, int offset)
{
    PresetRecord r;
    std::memcpy(r.bytes.data(), file.constData() + offset, PresetRecord::Size);
    return r;
}

QString kindWord(PresetFileKind kind)
{
    switch (kind) {
    case PresetFileKind::AllPresets: return QStringLiteral("qor");
    case PresetFileKind::CardPresets: return QStringLiteral("qsm");
    case PresetFileKind::SinglePreset: return QStringLiteral("qsp");
    }
    return {};
}

bool kindFromWord(const QString& word, PresetFileKind& kind)
{
    // The file-name parser is reused on "x.<word>", and the lowercase test lets only lowercase
    // words pass.
    return presetFileKindFromName(QStringLiteral("x.") + word, kind) && word == word.toLower();
}

QString presetLabel(const PresetSlot& slot, const PresetRecord& r)
{
    return slot.number.isEmpty() ? quotedName(r.name()) : slot.number + QLatin1Char(' ') + quotedName(r.name());
}

QStringList presetFileFindings(const QByteArray& data, PresetFileKind kind)
{
    QStringList out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    AreaHeader header;
    // A single-preset file has no area header, so `header` is left default and is never read for
    // that kind.
    if (kind != PresetFileKind::SinglePreset) std::memcpy(header.bytes.data(), bytes, AreaHeader::Size);
    // The full-area checksum is skipped when the header disables error detection. The card
    // checksum is always checked, over CardAreaBytes after the holder name.
    if (kind == PresetFileKind::AllPresets && !header.hasNoErrorDetection() &&
        Crc16(bytes + AreaHeader::Size, InternalAreaBytes) != header.areaCrc())
        out << QStringLiteral("Invalid Preset File Checksum.");
    if (kind == PresetFileKind::CardPresets &&
        Crc16(bytes + AreaHeader::Size + HolderNameBytes, CardAreaBytes) != header.areaCrc())
        out << QStringLiteral("Invalid Smartcard Preset File Checksum.");
    for (const PresetSlot& s : presetSlots(kind)) {
        PresetRecord r = recordAt(data, s.offset);
        if (ValidatePreset(r))
            out << (s.number.isEmpty() ? QStringLiteral("Preset is invalid.")
                                       : QStringLiteral("Preset %1 is invalid.").arg(s.number));
    }
    return out;
}

bool readPresetFile(const QString& path, PresetFileKind kind, QByteArray& data, QString& error)
{
    if (!readFileLimited(path, presetFileSize(kind), data)) {
        error = path + QStringLiteral(": ") + unittext::errorReadingFile();
        return false;
    }
    QString why;
    if (!acceptPresetFileData(data, kind, &why)) {
        error = path + QStringLiteral(": ") + why;
        return false;
    }
    data.truncate(presetFileSize(kind));
    return true;
}

} // namespace qor::modules
