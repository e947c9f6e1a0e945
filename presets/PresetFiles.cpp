/*
 * Builds and checks the three preset file formats. The encoders lay out header, holder name and
 * area bytes in file order from a PresetMemory image. acceptPresetFileData applies the size and
 * magic test. Other helpers map file extensions to kinds and split the filter string into dialog
 * filters.
 */
#include "presets/PresetFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace qor {

const char* const PresetFileFilter =
    "QOR-digital Preset File|*.qor|QOR-digital Smartcard Preset File|*.qsm|QOR-digital Single Preset File|*.qsp";

QStringList presetFileDialogFilters()
{
    const QStringList parts = QString::fromLatin1(PresetFileFilter).split(QLatin1Char('|'));
    QStringList out;
    // The filter text alternates label and pattern, so i steps by two and a trailing unpaired part
    // is dropped; the first pair gives "QOR-digital Preset File (*.qor)".
    for (int i = 0; i + 1 < parts.size(); i += 2) out << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return out;
}

int presetFileSize(PresetFileKind kind)
{
    switch (kind) {
    case PresetFileKind::AllPresets: return AllPresetsFileSize;
    case PresetFileKind::CardPresets: return CardPresetsFileSize;
    case PresetFileKind::SinglePreset: return SinglePresetFileSize;
    }
    return 0;
}

bool presetFileKindFromName(const QString& path, PresetFileKind& kind)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("qor")) kind = PresetFileKind::AllPresets;
    else if (ext == QLatin1String("qsm")) kind = PresetFileKind::CardPresets;
    else if (ext == QLatin1String("qsp")) kind = PresetFileKind::SinglePreset;
    else return false;
    return true;
}

static void append(QByteArray& out, const uint8_t* p, int n) { out.append(reinterpret_cast<const char*>(p), n); }

QByteArray encodeAllPresets(const PresetMemory& m)
{
    QByteArray out;
    out.reserve(AllPresetsFileSize);
    // The header is written as it stands; nothing here updates its CRC.
    append(out, m.internalHeader.bytes.data(), AreaHeader::Size);
    const auto area = m.internalArea();
    append(out, area.data(), InternalAreaBytes);
    return out;
}

QByteArray encodeCardPresets(const PresetMemory& m)
{
    QByteArray out;
    out.reserve(CardPresetsFileSize);
    append(out, m.cardHeader.bytes.data(), AreaHeader::Size);
    // The holder name sits between header and card area, all HolderNameBytes of it.
    append(out, m.holderName.data(), HolderNameBytes);
    const auto area = m.cardArea();
    append(out, area.data(), CardAreaBytes);
    return out;
}

QByteArray encodeSinglePreset(const PresetRecord& r)
{
    QByteArray out;
    append(out, r.bytes.data(), PresetRecord::Size);
    return out;
}

bool acceptPresetFileData(const QByteArray& data, PresetFileKind kind, QString* error)
{
    // Longer data passes; only the first bytes of the format are read later.
    bool ok = data.size() >= presetFileSize(kind);
    // A single preset has no header, so only its length is tested.
    if (ok && kind != PresetFileKind::SinglePreset) {
        AreaHeader header;
        std::memcpy(header.bytes.data(), data.constData(), AreaHeader::Size);
        // The magic is read little-endian from the first four bytes.
        ok = header.magic() == AreaHeader::Magic;
    }
    if (!ok && error) *error = QStringLiteral("Invalid Preset Data File.");
    return ok;
}

bool readFileLimited(const QString& path, qint64 maxBytes, QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most maxBytes + 1 bytes are read, and a longer file still returns true; the caller sees
    // it was too long from data.size() > maxBytes.
    data = file.read(maxBytes + 1);
    // An open failure or a read error gives false.
    return file.error() == QFileDevice::NoError;
}

} // namespace qor
