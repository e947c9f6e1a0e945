// A document read into the file it describes: format, version and kind checked, the
// header's date, the card's holder, the list of presets by number; a merge keeps what
// the document leaves out. Checksums are computed as a save computes them.
#include "modules/PresetDocument.h"
#include "modules/PresetDocumentFormat.h"
#include "modules/PresetDocumentImport.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace qor::modules::document {

// Sets the header's date and value from the root. A fresh import stamps today's date, while a
// merge keeps the base header's date; a "date" in the document replaces either.
bool Importer::date(const QJsonObject& root, AreaHeader& h)
{
    if (!merging) h.stamp(TodayAsHeaderDate());
    if (root.contains("date")) {
        static const QRegularExpression re(QStringLiteral("^(\\d{1,5})-(\\d{1,3})-(\\d{1,3})$"));
        const auto m = re.match(root.value("date").toString());
        const uint y = m.captured(1).toUInt(), mo = m.captured(2).toUInt(), d = m.captured(3).toUInt();
        // Only the sizes of the packed fields are checked: "2026-12-13" packs as 0x07EA0C0D, year
        // in the top 16 bits and month and day in a byte each.
        if (!root.value("date").isString() || !m.hasMatch() || y > 0xFFFF || mo > 0xFF || d > 0xFF)
            return fail(QStringLiteral("date"), QStringLiteral("expected a date such as \"2026-12-13\""));
        h.setDate(y << 16 | mo << 8 | d);
    }
    if (root.contains("header_value")) {
        qint64 v = 0;
        // Any 32-bit value is allowed.
        if (!integer(root.value("header_value"), 0, 0xFFFFFFFFll, QStringLiteral("header_value"), v)) return false;
        h.setHeaderValue(uint32_t(v));
    }
    return true;
}

bool Importer::document(const QByteArray& json, PresetFileKind kind, QByteArray& file)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        int line = 1, column = 1;
        for (int i = 0; i < pe.offset && i < json.size(); ++i) {
            if (json[i] == '\n') ++line, column = 1;
            else ++column;
        }
        return fail(QStringLiteral("line %1, column %2").arg(line).arg(column), pe.errorString());
    }
    if (!doc.isObject()) return fail(QString(), QStringLiteral("not a preset document (expected a JSON object)"));
    const QJsonObject root = doc.object();
    if (root.value("format") != QJsonValue(Format))
        return fail(QStringLiteral("format"), QStringLiteral("expected \"%1\"").arg(Format));
    // Both versions pass. The version kept in the importer lets the reading of presets accept the
    // earlier knob names.
    if (root.value("version") != QJsonValue(1) && root.value("version") != QJsonValue(Version))
        return fail(QStringLiteral("version"), QStringLiteral("expected 1 or %1").arg(Version));
    version = root.value("version").toInt();
    // A merge is the only path that sets base before this runs.
    merging = base != nullptr;
    PresetFileKind named;
    if (!kindFromWord(root.value("kind").toString(), named))
        return fail(QStringLiteral("kind"), QStringLiteral("expected \"qor\", \"qsm\" or \"qsp\""));
    if (named != kind)
        return fail(QStringLiteral("kind"), QStringLiteral("the document holds a .%1 file, not a .%2 file")
                                              .arg(kindWord(named), kindWord(kind)));
    // The allowed root keys depend on the kind, so a single preset with a "date" is refused as an
    // unknown key.
    QStringList keys{"format", "version", "kind", "presets"};
    if (kind != PresetFileKind::SinglePreset) keys << "date" << "header_value";
    if (kind == PresetFileKind::CardPresets) keys << "holder" << "holder_tail";
    if (!onlyKeys(root, keys, QString())) return false;

    PresetMemory memory;
    AreaHeader header;
    const std::vector<PresetSlot> entries = presetSlots(kind);
    // One record per slot. Spares are used only by card files, for the record that follows each
    // preset.
    std::vector<PresetRecord> records(entries.size()), spares(entries.size());
    const auto* baseBytes = merging ? reinterpret_cast<const uint8_t*>(base->constData()) : nullptr;
    // Seeding from base is what lets a merge change only what the document names.
    if (merging) {
        // What the document leaves out stays as the file has it.
        if (kind != PresetFileKind::SinglePreset) std::memcpy(header.bytes.data(), baseBytes, AreaHeader::Size);
        if (kind == PresetFileKind::CardPresets)
            std::memcpy(memory.holderName.data(), baseBytes + AreaHeader::Size, HolderNameBytes);
        for (size_t i = 0; i < entries.size(); ++i) {
            records[i] = recordAt(*base, entries[i].offset);
            if (kind == PresetFileKind::CardPresets) spares[i] = recordAt(*base, entries[i].offset + PresetRecord::Size);
        }
    }
    // Runs after the header is copied from base, so a merge keeps the base date unless one is
    // given.
    if (kind != PresetFileKind::SinglePreset && !date(root, header)) return false;
    // The tail's position depends on the holder name's length, so in a merge it cannot stand
    // alone.
    if (merging && root.contains("holder_tail") && !root.contains("holder"))
        return fail(QStringLiteral("holder_tail"), QStringLiteral("given without \"holder\""));
    // A fresh import always rewrites the holder, empty when none is given; a merge rewrites it
    // only when "holder" is present.
    if (kind == PresetFileKind::CardPresets && (!merging || root.contains("holder"))) {
        QByteArray holder;
        if (root.contains("holder") && !latin1(root.value("holder"), HolderNameBytes, QStringLiteral("holder"), holder))
            return false;
        // Clearing first means no old bytes remain and a shorter name is zero-terminated.
        memory.holderName.fill(0);
        std::memcpy(memory.holderName.data(), holder.constData(), size_t(holder.size()));
        if (root.contains("holder_tail")) {
            // The room is what lies past the name and its zero: a 5-character name in a 16-byte
            // field leaves 10 bytes.
            const int room = HolderNameBytes - holder.size() - 1;
            QByteArray tail;
            if (room <= 0) return fail(QStringLiteral("holder_tail"), QStringLiteral("no room after the holder name"));
            if (!hexData(root.value("holder_tail"), room, QStringLiteral("holder_tail"), tail)) return false;
            std::memcpy(memory.holderName.data() + holder.size() + 1, tail.constData(), size_t(room));
        }
    }

    const QJsonArray presets = root.value("presets").toArray();
    if (!root.value("presets").isArray() || (!merging && presets.size() != int(entries.size())) ||
        (merging && (presets.isEmpty() || presets.size() > int(entries.size())))) {
        QString what = QStringLiteral("expected a list of %1 presets").arg(entries.size());
        if (merging) what = QStringLiteral("expected a list of 1 to %1 presets").arg(entries.size());
        else if (root.value("presets").isArray() && presets.size() < int(entries.size()) && kind != PresetFileKind::SinglePreset)
            what += QStringLiteral(", %1 given (import --into FILE changes only the presets given)").arg(presets.size());
        return fail(QStringLiteral("presets"), what);
    }
    std::vector<bool> seen(entries.size(), false);
    for (int i = 0; i < presets.size(); ++i) {
        const QJsonObject p = presets.at(i).toObject();
        QString place = QStringLiteral("presets[%1]").arg(i);
        if (!presets.at(i).isObject()) return fail(place, QStringLiteral("expected an object"));
        size_t at = 0;
        if (kind != PresetFileKind::SinglePreset) {
            const QJsonValue n = p.value("number");
            // An all-presets number must be a JSON number: 1 becomes "1" to match the slot. A card
            // number must be text. Any other form gives an empty string, which matches no slot and
            // so fails.
            const QString number = n.isDouble() && kind == PresetFileKind::AllPresets ? QString::number(n.toDouble())
                                   : n.isString() && kind == PresetFileKind::CardPresets ? n.toString()
                                                                                         : QString();
            auto it = std::find_if(entries.begin(), entries.end(), [&](const PresetSlot& s) { return s.number == number; });
            if (it == entries.end())
                return fail(place + QStringLiteral(", number"),
                            kind == PresetFileKind::AllPresets ? QStringLiteral("expected a number from 1 to 100")
                                                               : QStringLiteral("expected \"A\", \"B\" or \"C\""));
            at = size_t(it - entries.begin());
            place = QStringLiteral("preset %1").arg(number);
            // Each slot may appear once, which also keeps a merge from applying the same slot
            // twice.
            if (seen[at]) return fail(place, QStringLiteral("given twice"));
        } else {
            place = QStringLiteral("preset");
            // A single preset always goes to slot 0.
            if (p.contains("number")) return fail(place, QStringLiteral("unknown key \"number\""));
        }
        seen[at] = true;
        // Fills the slot's record in place, starting in a merge from the base record.
        if (!preset(p, place, kind, records[at], kind == PresetFileKind::CardPresets ? &spares[at] : nullptr))
            return false;
    }

    switch (kind) {
    case PresetFileKind::SinglePreset:
        records[0].updateCrc();
        file = encodeSinglePreset(records[0]);
        break;
    case PresetFileKind::AllPresets:
        // The document's order is the display order; DisplayToRecord gives each one's stored
        // position.
        for (int n = 0; n < InternalPresets; ++n) memory.presets[size_t(DisplayToRecord(n))] = records[size_t(n)];
        memory.internalHeader = header;
        UpdateChecksums(memory);
        file = encodeAllPresets(memory);
        break;
    case PresetFileKind::CardPresets:
        // Each card slot takes two records in a row from CardFirstRecord: the preset, then its
        // spare.
        for (int slot = 0; slot < 3; ++slot) {
            memory.presets[size_t(CardFirstRecord + 2 * slot)] = records[size_t(slot)];
            memory.presets[size_t(CardFirstRecord + 2 * slot + 1)] = spares[size_t(slot)];
        }
        memory.cardHeader = header;
        // Checksums are computed once every record and header is in place.
        UpdateChecksums(memory);
        file = encodeCardPresets(memory);
        break;
    }
    return true;
}

} // namespace qor::modules::document

namespace qor::modules {

using document::Importer;

namespace {

// The file the document describes, or the importer's message; notes only on success.
bool readDocument(Importer& im, const QByteArray& json, PresetFileKind kind, QByteArray& file, QString& error,
                  QStringList* notes)
{
    // Writing to a local copy first leaves file untouched on failure; notes too are passed on only
    // on success.
    QByteArray out;
    if (!im.document(json, kind, out)) {
        error = im.error;
        return false;
    }
    if (notes) *notes = im.notes;
    file = out;
    return true;
}

} // namespace

bool importPresetDocument(const QByteArray& json, PresetFileKind kind, QByteArray& file, QString& error, QStringList* notes)
{
    Importer im;
    return readDocument(im, json, kind, file, error, notes);
}

bool mergePresetDocument(const QByteArray& json, PresetFileKind kind, const QByteArray& base, QByteArray& file,
                         QString& error, QStringList* notes)
{
    Importer im;
    // Set before document(), which reads it to decide whether this is a merge. base must outlive
    // the call.
    im.base = &base;
    return readDocument(im, json, kind, file, error, notes);
}

} // namespace qor::modules
