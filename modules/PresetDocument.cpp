#include "modules/PresetDocument.h"

#include "modules/PresetFileView.h"
#include "modules/PresetText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qor::modules {

namespace {

const QString Format = QStringLiteral("qor-presets");
constexpr int Version = 1;
constexpr int ReservedOffset = 0x23, ReservedBytes = 5;
constexpr int CrcCovered = PresetRecord::CrcOffset;  // bytes 0x00..0x7B

QString hex32(uint32_t v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"); }

QString dateText(uint32_t v)
{
    return QStringLiteral("%1-%2-%3")
        .arg(v >> 16, 4, 10, QLatin1Char('0'))
        .arg((v >> 8) & 0xFF, 2, 10, QLatin1Char('0'))
        .arg(v & 0xFF, 2, 10, QLatin1Char('0'));
}

QString hexBytes(const uint8_t* p, int n) { return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), n).toHex()); }

bool allZero(const uint8_t* p, int n) { return std::all_of(p, p + n, [](uint8_t b) { return b == 0; }); }

// Words that belong to no module: they travel with the record unchanged.
std::vector<int> unusedWords()
{
    std::vector<int> out;
    for (int i = 0; i < PresetRecord::ModuleWords; ++i)
        if (std::none_of(allModules().begin(), allModules().end(), [i](const Module& m) { return m.word() == i; }))
            out.push_back(i);
    return out;
}

void setModuleWordOf(PresetRecord& r, const Module& m, uint32_t w)
{
    if (m.word() == editors::InputWordIndex) r.setInputWord(w);
    else r.setModuleWord(m.word(), w);
}

PresetRecord defaultRecord()
{
    PresetRecord r;
    ResetPreset(r);
    return r;
}

// ---- export ----

QJsonObject moduleJson(const Module& m, uint32_t word)
{
    QJsonObject o;
    for (const Knob& k : m.knobs) {
        if (k.type == KnobType::Switch)
            o.insert(QLatin1String(k.key), bool(k.value(word)));
        else
            o.insert(QLatin1String(k.key),
                     QJsonObject{{"raw", k.value(word)}, {"text", QString::fromStdString(k.text(word))}});
    }
    o.insert("other_bits", hex32(word & ~m.ownedBits()));
    return o;
}

QJsonObject presetJson(const PresetSlot& slot, const PresetRecord& r, PresetFileKind kind, const uint8_t* spareHalf)
{
    QJsonObject o;
    if (kind == PresetFileKind::AllPresets) o.insert("number", slot.number.toInt());
    else if (kind == PresetFileKind::CardPresets) o.insert("number", slot.number);
    o.insert("name", QString::fromLatin1(r.name().c_str(), int(r.name().size())));
    o.insert("sort_index", r.sortIndex());
    QJsonArray chain;
    for (int j = 0; j < PresetRecord::ChainSlots; ++j) {
        const Module* m = moduleOfKind(r.chain(j));
        chain.append(m ? QJsonValue(QLatin1String(m->key())) : QJsonValue(r.chain(j)));
    }
    o.insert("chain", chain);
    QJsonObject modules;
    for (const Module& m : allModules()) {
        if (m.kind == ModInput) o.insert("input", moduleJson(m, moduleWordOf(r, m)));
        else modules.insert(QLatin1String(m.key()), moduleJson(m, moduleWordOf(r, m)));
    }
    o.insert("modules", modules);
    QJsonArray unused;
    for (int i : unusedWords()) unused.append(hex32(r.moduleWord(i)));
    o.insert("unused_words", unused);
    // Bytes the programs keep at 0; shown only when a file holds something there.
    const int tail = PresetRecord::NameOffset + r.nameLength() + 1;
    const int tailBytes = PresetRecord::NameOffset + PresetRecord::NameBytes - tail;
    QJsonObject other;
    if (tailBytes > 0 && !allZero(r.bytes.data() + tail, tailBytes)) other.insert("name_tail", hexBytes(r.bytes.data() + tail, tailBytes));
    if (!allZero(r.bytes.data() + ReservedOffset, ReservedBytes))
        other.insert("reserved", hexBytes(r.bytes.data() + ReservedOffset, ReservedBytes));
    if (!other.isEmpty()) o.insert("other_bytes", other);
    if (spareHalf) {
        const PresetRecord d = defaultRecord();
        o.insert("unused_half", std::memcmp(spareHalf, d.bytes.data(), CrcCovered) == 0 ? QStringLiteral("default")
                                                                                        : hexBytes(spareHalf, CrcCovered));
    }
    return o;
}

// ---- import ----

class Importer {
public:
    QString error;

    bool fail(const QString& place, const QString& what)
    {
        error = place.isEmpty() ? what : place + QStringLiteral(": ") + what;
        return false;
    }

    // Only the keys named may appear.
    bool onlyKeys(const QJsonObject& o, const QStringList& keys, const QString& place)
    {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!keys.contains(it.key())) return fail(place, QStringLiteral("unknown key \"%1\"").arg(it.key()));
        return true;
    }

    bool integer(const QJsonValue& v, qint64 lo, qint64 hi, const QString& place, qint64& out)
    {
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || d != std::floor(d) || d < double(lo) || d > double(hi))
            return fail(place, QStringLiteral("expected a whole number from %1 to %2").arg(lo).arg(hi));
        out = qint64(d);
        return true;
    }

    bool hexWord(const QJsonValue& v, const QString& place, uint32_t& out)
    {
        bool ok = false;
        const QString s = v.toString();
        out = s.startsWith(QLatin1String("0x")) && s.size() <= 10 ? s.mid(2).toUInt(&ok, 16) : 0;
        if (!v.isString() || !ok) return fail(place, QStringLiteral("expected a hex word such as \"0x00000000\""));
        return true;
    }

    bool hexData(const QJsonValue& v, int bytes, const QString& place, QByteArray& out)
    {
        const QString s = v.toString();
        const QByteArray raw = QByteArray::fromHex(s.toLatin1());
        static const QRegularExpression hexDigits(QStringLiteral("^[0-9a-fA-F]*$"));
        if (!v.isString() || s.size() != 2 * bytes || !hexDigits.match(s).hasMatch())
            return fail(place, QStringLiteral("expected %1 bytes in hex").arg(bytes));
        out = raw;
        return true;
    }

    bool latin1(const QJsonValue& v, int maxChars, const QString& place, QByteArray& out)
    {
        if (!v.isString()) return fail(place, QStringLiteral("expected a text"));
        const QString s = v.toString();
        for (QChar c : s)
            if (c.unicode() > 0xFF || c.unicode() == 0)
                return fail(place, QStringLiteral("character U+%1 cannot be stored").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        if (s.size() > maxChars) return fail(place, QStringLiteral("longer than %1 characters").arg(maxChars));
        out = s.toLatin1();
        return true;
    }

    bool knob(const Module& m, const Knob& k, const QJsonValue& v, const QString& place, uint32_t& word)
    {
        if (k.type == KnobType::Switch) {
            if (!v.isBool()) return fail(place, QStringLiteral("expected true or false"));
            word = k.field.put(word, v.toBool() ? 1 : 0);
            return true;
        }
        if (!v.isObject()) return fail(place, QStringLiteral("expected {\"text\": ...} or {\"raw\": ...}"));
        const QJsonObject o = v.toObject();
        if (!onlyKeys(o, {"raw", "text"}, place)) return false;
        if (!o.contains("raw") && !o.contains("text")) return fail(place, QStringLiteral("needs \"text\" or \"raw\""));
        int value = 0;
        if (o.contains("raw")) {
            qint64 raw = 0;
            if (!integer(o.value("raw"), k.minRaw(), k.maxRaw(), place + QStringLiteral(", raw"), raw)) return false;
            value = int(raw);
        }
        if (o.contains("text")) {
            if (!o.value("text").isString()) return fail(place, QStringLiteral("text: expected a text"));
            const std::string text = o.value("text").toString().toStdString();
            int fromText = 0;
            if (!k.valueFromText(text, fromText)) {
                // A raw value shown as dashes, or as its own text, is given consistently.
                const bool matchesRaw = o.contains("raw") && (text == k.valueText(value) ||
                                                              text == k.text(k.field.put(word, value)));
                if (!matchesRaw)
                    return fail(place, QStringLiteral("unknown text \"%1\" (allowed: %2)")
                                           .arg(o.value("text").toString(), QString::fromStdString(k.allowed())));
            } else if (!o.contains("raw")) {
                value = fromText;
            } else if (k.valueText(fromText) != k.valueText(value)) {
                // Raw and text that name different values: which one was meant cannot be told.
                return fail(place, QStringLiteral("text \"%1\" does not match raw %2 (\"%3\"); give one of them")
                                       .arg(o.value("text").toString())
                                       .arg(value)
                                       .arg(QString::fromStdString(k.valueText(value))));
            }
        }
        word = k.field.put(word, value);
        (void)m;
        return true;
    }

    bool module(const Module& m, const QJsonValue& v, const QString& place, uint32_t& word)
    {
        if (!v.isObject()) return fail(place, QStringLiteral("missing"));
        const QJsonObject o = v.toObject();
        QStringList keys{"other_bits"};
        for (const Knob& k : m.knobs) keys << QLatin1String(k.key);
        if (!onlyKeys(o, keys, place)) return false;
        word = 0;
        if (o.contains("other_bits")) {
            if (!hexWord(o.value("other_bits"), place + QStringLiteral(", other_bits"), word)) return false;
            if (word & m.ownedBits())
                return fail(place + QStringLiteral(", other_bits"),
                            QStringLiteral("%1 overlaps the knobs' bits %2").arg(hex32(word), hex32(m.ownedBits())));
            if (word & 0x80000000u) return fail(place + QStringLiteral(", other_bits"), QStringLiteral("bit 31 must be clear"));
        }
        for (const Knob& k : m.knobs) {
            const QString kp = place + QStringLiteral(", ") + QLatin1String(k.key);
            if (!o.contains(QLatin1String(k.key))) return fail(kp, QStringLiteral("missing"));
        }
        // Switches and button groups first: a pot's dashes depend on them.
        for (const Knob& k : m.knobs)
            if (k.type != KnobType::Pot &&
                !knob(m, k, o.value(QLatin1String(k.key)), place + QStringLiteral(", ") + QLatin1String(k.key), word))
                return false;
        for (const Knob& k : m.knobs)
            if (k.type == KnobType::Pot &&
                !knob(m, k, o.value(QLatin1String(k.key)), place + QStringLiteral(", ") + QLatin1String(k.key), word))
                return false;
        return true;
    }

    bool preset(const QJsonObject& o, const QString& place, PresetFileKind kind, PresetRecord& r, PresetRecord* spare)
    {
        QStringList keys{"number", "name", "sort_index", "chain", "input", "modules", "unused_words", "other_bytes"};
        if (kind == PresetFileKind::CardPresets) keys << "unused_half";
        if (!onlyKeys(o, keys, place)) return false;
        r = PresetRecord{};
        QByteArray name;
        if (!o.contains("name")) return fail(place + QStringLiteral(", name"), QStringLiteral("missing"));
        if (!latin1(o.value("name"), PresetRecord::MaxNameLength, place + QStringLiteral(", name"), name)) return false;
        r.setName(name.toStdString());
        if (o.contains("sort_index")) {
            qint64 v = 0;
            if (!integer(o.value("sort_index"), 0, 255, place + QStringLiteral(", sort_index"), v)) return false;
            r.setSortIndex(uint8_t(v));
        }
        const QJsonArray chain = o.value("chain").toArray();
        if (!o.value("chain").isArray() || chain.size() != PresetRecord::ChainSlots)
            return fail(place + QStringLiteral(", chain"), QStringLiteral("expected a list of 14 modules"));
        for (int j = 0; j < PresetRecord::ChainSlots; ++j) {
            const QJsonValue v = chain.at(j);
            const QString sp = place + QStringLiteral(", chain slot %1").arg(j + 1);
            if (v.isString()) {
                const Module* m = moduleByKey(v.toString().toStdString());
                if (!m) return fail(sp, QStringLiteral("unknown module \"%1\"").arg(v.toString()));
                r.setChain(j, uint8_t(m->kind));
            } else {
                qint64 id = 0;
                if (!integer(v, 0, 255, sp, id)) return false;
                r.setChain(j, uint8_t(id));
            }
        }
        const QJsonObject modules = o.value("modules").toObject();
        if (!o.value("modules").isObject()) return fail(place + QStringLiteral(", modules"), QStringLiteral("missing"));
        QStringList moduleKeys;
        for (const Module& m : allModules())
            if (m.kind != ModInput) moduleKeys << QLatin1String(m.key());
        if (!onlyKeys(modules, moduleKeys, place + QStringLiteral(", modules"))) return false;
        for (const Module& m : allModules()) {
            uint32_t word = 0;
            const bool input = m.kind == ModInput;
            if (!module(m, input ? o.value("input") : modules.value(QLatin1String(m.key())),
                        place + QStringLiteral(", ") + QLatin1String(m.key()), word))
                return false;
            setModuleWordOf(r, m, word);
        }
        const std::vector<int> unused = unusedWords();
        if (o.contains("unused_words")) {
            const QJsonArray words = o.value("unused_words").toArray();
            if (!o.value("unused_words").isArray() || words.size() != int(unused.size()))
                return fail(place + QStringLiteral(", unused_words"), QStringLiteral("expected %1 hex words").arg(unused.size()));
            for (size_t i = 0; i < unused.size(); ++i) {
                uint32_t w = 0;
                if (!hexWord(words.at(int(i)), place + QStringLiteral(", unused_words"), w)) return false;
                if (w & 0x80000000u) return fail(place + QStringLiteral(", unused_words"), QStringLiteral("bit 31 must be clear"));
                r.setModuleWord(unused[i], w);
            }
        }
        if (o.contains("other_bytes")) {
            const QString op = place + QStringLiteral(", other_bytes");
            const QJsonObject other = o.value("other_bytes").toObject();
            if (!o.value("other_bytes").isObject() || !onlyKeys(other, {"name_tail", "reserved"}, op))
                return error.isEmpty() ? fail(op, QStringLiteral("expected an object")) : false;
            QByteArray bytes;
            if (other.contains("name_tail")) {
                const int tail = PresetRecord::NameOffset + r.nameLength() + 1;
                const int room = PresetRecord::NameOffset + PresetRecord::NameBytes - tail;
                if (!hexData(other.value("name_tail"), room, op + QStringLiteral(", name_tail"), bytes)) return false;
                std::memcpy(r.bytes.data() + tail, bytes.constData(), size_t(room));
            }
            if (other.contains("reserved")) {
                if (!hexData(other.value("reserved"), ReservedBytes, op + QStringLiteral(", reserved"), bytes)) return false;
                std::memcpy(r.bytes.data() + ReservedOffset, bytes.constData(), ReservedBytes);
            }
        }
        // The record as a load would take it: it must pass, and pass unchanged.
        PresetRecord checked = r;
        if (ValidatePreset(checked) != 0 || checked != r)
            return fail(place + QStringLiteral(", chain"),
                        QStringLiteral("not a valid chain: the input first, the twelve modules after it each once "
                                       "(the ids of slots 1 to 13 add up to 104), a module in slot 14"));
        if (spare) {
            *spare = defaultRecord();
            const QJsonValue half = o.value("unused_half");
            if (o.contains("unused_half") && half != QJsonValue(QStringLiteral("default"))) {
                QByteArray bytes;
                if (!hexData(half, CrcCovered, place + QStringLiteral(", unused_half"), bytes)) return false;
                std::memcpy(spare->bytes.data(), bytes.constData(), CrcCovered);
            }
        }
        return true;
    }

    bool date(const QJsonObject& root, AreaHeader& h)
    {
        h.stamp(TodayAsHeaderDate());
        if (root.contains("date")) {
            static const QRegularExpression re(QStringLiteral("^(\\d{1,5})-(\\d{1,3})-(\\d{1,3})$"));
            const auto m = re.match(root.value("date").toString());
            const uint y = m.captured(1).toUInt(), mo = m.captured(2).toUInt(), d = m.captured(3).toUInt();
            if (!root.value("date").isString() || !m.hasMatch() || y > 0xFFFF || mo > 0xFF || d > 0xFF)
                return fail(QStringLiteral("date"), QStringLiteral("expected a date such as \"2026-12-13\""));
            h.setDate(y << 16 | mo << 8 | d);
        }
        if (root.contains("header_value")) {
            qint64 v = 0;
            if (!integer(root.value("header_value"), 0, 0xFFFFFFFFll, QStringLiteral("header_value"), v)) return false;
            h.setHeaderValue(uint32_t(v));
        }
        return true;
    }

    bool document(const QByteArray& json, PresetFileKind kind, QByteArray& file)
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
        if (root.value("version") != QJsonValue(Version))
            return fail(QStringLiteral("version"), QStringLiteral("expected %1").arg(Version));
        PresetFileKind named;
        if (!kindFromWord(root.value("kind").toString(), named))
            return fail(QStringLiteral("kind"), QStringLiteral("expected \"qor\", \"qsm\" or \"qsp\""));
        if (named != kind)
            return fail(QStringLiteral("kind"), QStringLiteral("the document holds a .%1 file, not a .%2 file")
                                                  .arg(kindWord(named), kindWord(kind)));
        QStringList keys{"format", "version", "kind", "presets"};
        if (kind != PresetFileKind::SinglePreset) keys << "date" << "header_value";
        if (kind == PresetFileKind::CardPresets) keys << "holder" << "holder_tail";
        if (!onlyKeys(root, keys, QString())) return false;

        PresetMemory memory;
        AreaHeader header;
        if (kind != PresetFileKind::SinglePreset && !date(root, header)) return false;
        if (kind == PresetFileKind::CardPresets) {
            QByteArray holder;
            if (root.contains("holder") && !latin1(root.value("holder"), HolderNameBytes, QStringLiteral("holder"), holder))
                return false;
            memory.holderName.fill(0);
            std::memcpy(memory.holderName.data(), holder.constData(), size_t(holder.size()));
            if (root.contains("holder_tail")) {
                const int room = HolderNameBytes - holder.size() - 1;
                QByteArray tail;
                if (room <= 0) return fail(QStringLiteral("holder_tail"), QStringLiteral("no room after the holder name"));
                if (!hexData(root.value("holder_tail"), room, QStringLiteral("holder_tail"), tail)) return false;
                std::memcpy(memory.holderName.data() + holder.size() + 1, tail.constData(), size_t(room));
            }
        }

        const std::vector<PresetSlot> entries = presetSlots(kind);
        const QJsonArray presets = root.value("presets").toArray();
        if (!root.value("presets").isArray() || presets.size() != int(entries.size()))
            return fail(QStringLiteral("presets"), QStringLiteral("expected a list of %1 presets").arg(entries.size()));
        std::vector<PresetRecord> records(entries.size()), spares(entries.size());
        std::vector<bool> seen(entries.size(), false);
        for (int i = 0; i < presets.size(); ++i) {
            const QJsonObject p = presets.at(i).toObject();
            QString place = QStringLiteral("presets[%1]").arg(i);
            if (!presets.at(i).isObject()) return fail(place, QStringLiteral("expected an object"));
            size_t at = 0;
            if (kind != PresetFileKind::SinglePreset) {
                const QJsonValue n = p.value("number");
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
                if (seen[at]) return fail(place, QStringLiteral("given twice"));
            } else {
                place = QStringLiteral("preset");
                if (p.contains("number")) return fail(place, QStringLiteral("unknown key \"number\""));
            }
            seen[at] = true;
            if (!preset(p, place, kind, records[at], kind == PresetFileKind::CardPresets ? &spares[at] : nullptr))
                return false;
        }

        switch (kind) {
        case PresetFileKind::SinglePreset:
            records[0].updateCrc();
            file = encodeSinglePreset(records[0]);
            break;
        case PresetFileKind::AllPresets:
            for (int n = 0; n < InternalPresets; ++n) memory.presets[size_t(DisplayToRecord(n))] = records[size_t(n)];
            memory.internalHeader = header;
            UpdateChecksums(memory);
            file = encodeAllPresets(memory);
            break;
        case PresetFileKind::CardPresets:
            for (int slot = 0; slot < 3; ++slot) {
                memory.presets[size_t(CardFirstRecord + 2 * slot)] = records[size_t(slot)];
                memory.presets[size_t(CardFirstRecord + 2 * slot + 1)] = spares[size_t(slot)];
            }
            memory.cardHeader = header;
            UpdateChecksums(memory);
            file = encodeCardPresets(memory);
            break;
        }
        return true;
    }
};

} // namespace

QByteArray exportPresetDocument(const QByteArray& file, PresetFileKind kind)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.constData());
    QJsonObject root{{"format", Format}, {"version", Version}, {"kind", kindWord(kind)}};
    if (kind != PresetFileKind::SinglePreset) {
        AreaHeader h;
        std::memcpy(h.bytes.data(), bytes, AreaHeader::Size);
        root.insert("date", dateText(h.date()));
        if (h.headerValue() != AreaHeader::DefaultValue) root.insert("header_value", qint64(h.headerValue()));
    }
    if (kind == PresetFileKind::CardPresets) {
        const uint8_t* holder = bytes + AreaHeader::Size;
        const int len = int(std::find(holder, holder + HolderNameBytes, 0) - holder);
        root.insert("holder", QString::fromLatin1(reinterpret_cast<const char*>(holder), len));
        if (len + 1 < HolderNameBytes && !allZero(holder + len + 1, HolderNameBytes - len - 1))
            root.insert("holder_tail", hexBytes(holder + len + 1, HolderNameBytes - len - 1));
    }
    QJsonArray presets;
    for (const PresetSlot& s : presetSlots(kind))
        presets.append(presetJson(s, recordAt(file, s.offset), kind,
                                  kind == PresetFileKind::CardPresets ? bytes + s.offset + PresetRecord::Size : nullptr));
    root.insert("presets", presets);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool importPresetDocument(const QByteArray& json, PresetFileKind kind, QByteArray& file, QString& error)
{
    Importer im;
    QByteArray out;
    if (!im.document(json, kind, out)) {
        error = im.error;
        return false;
    }
    file = out;
    return true;
}

} // namespace qor::modules
