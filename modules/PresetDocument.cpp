/*
 * Converts preset files to and from a JSON document. Export reads each record of a file and writes
 * its name, chain and knobs as display text. Raw bytes, bits and fields appear only where the text
 * alone would not rebuild the same bytes. Import parses the JSON with Qt, checks each key and
 * value with an error that names its place, and builds PresetRecords that must pass the same
 * validation a load applies. It then encodes the file with fresh checksums. A merge starts from an
 * existing file's header, holder, records and spare halves, and replaces only the presets the
 * document lists.
 */
#include "modules/PresetDocument.h"
#include "modules/WordText.h"
#include "modules/JsonText.h"

#include "modules/PresetFileView.h"
#include "modules/PresetText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qor::modules {

namespace {

const QString Format = QStringLiteral("qor-presets");
// Export always writes version 2. Import also takes version 1 and maps its renamed knob keys.
constexpr int Version = 2;  // 1: keys sorted, the first knob names
// Five reserved bytes start at 0x23. They are exported only when some byte is nonzero.
constexpr int ReservedOffset = 0x23, ReservedBytes = 5;
// The unused card half is compared and written over exactly these CRC-covered bytes.
constexpr int CrcCovered = PresetRecord::CrcOffset;  // bytes 0x00..0x7B

// Lowercase hex, two digits a byte, with no separators.
QString hexBytes(const uint8_t* p, int n) { return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), n).toHex()); }

bool allZero(const uint8_t* p, int n) { return std::all_of(p, p + n, [](uint8_t b) { return b == 0; }); }

// Words that belong to no module: they travel with the record unchanged.
std::vector<int> unusedWords()
{
    // These are the module word indices that no module's word() claims. They are exported as
    // unused_words in this ascending order and read back in the same order.
    std::vector<int> out;
    for (int i = 0; i < PresetRecord::ModuleWords; ++i)
        if (std::none_of(allModules().begin(), allModules().end(), [i](const Module& m) { return m.word() == i; }))
            out.push_back(i);
    return out;
}

void setModuleWordOf(PresetRecord& r, const Module& m, uint32_t w)
{
    // The input's word is held apart from the module words, so it needs its own setter.
    if (m.word() == editors::InputWordIndex) r.setInputWord(w);
    else r.setModuleWord(m.word(), w);
}

PresetRecord defaultRecord()
{
    // Whatever ResetPreset leaves is the reference for a "default" unused half and the fill for a
    // fresh one.
    PresetRecord r;
    ResetPreset(r);
    return r;
}

// ---- export ----

// Keys of the first document version that now name other knobs (the window's captions
// were the names people saw): old key -> knob key, per module.
struct RenamedKey {
    const char* module;
    const char* oldKey;
    const char* key;
};
// Two entries swap keys (de_esser frequency and threshold), so each key may be renamed only once.
// currentKeys stops at the first match for that reason.
constexpr RenamedKey Version1Keys[] = {
    {"reverb", "mix", "decay"},       {"reverb", "size", "damping"},        {"reverb", "damping", "level"},
    {"reverb", "predelay", "tone"},   {"de_esser", "frequency", "threshold"}, {"de_esser", "threshold", "frequency"},
    {"expander", "gain", "range"},
};

// The modules of a record in its chain's order, then those the chain leaves out.
std::vector<const Module*> modulesInChainOrder(const PresetRecord& r)
{
    std::vector<const Module*> order;
    for (int j = 0; j < PresetRecord::ChainSlots; ++j) {
        // Unknown ids and repeated kinds are skipped here. Modules the chain leaves out are then
        // appended in default order, so every module appears exactly once.
        const Module* m = moduleOfKind(r.chain(j));
        if (m && std::find(order.begin(), order.end(), m) == order.end()) order.push_back(m);
    }
    for (const Module& m : allModules())
        if (std::find(order.begin(), order.end(), &m) == order.end()) order.push_back(&m);
    return order;
}

QByteArray str(const QString& s) { return jsonString(s); }
QByteArray str(const char* s) { return jsonString(QString::fromLatin1(s)); }

// A knob as a person writes it: its text, with the raw field only where the text
// would give another word back (equal texts of two values, values no position stores).
QByteArray knobJson(const Knob& k, uint32_t word)
{
    const int v = k.value(word);
    // A switch is written as a JSON bool.
    if (k.type == KnobType::Switch) return v ? "true" : "false";
    const std::string text = k.plainText(v);
    int back = 0;
    // The plain text stands alone only when reading it back gives exactly the stored value. When
    // two values share a text, the later one reads back as the earlier one and gets the object
    // form with "raw".
    if (k.valueFromText(text, back) && back == v) return str(QString::fromStdString(text));
    return "{\"text\": " + str(QString::fromStdString(text)) + ", \"raw\": " + QByteArray::number(v) + "}";
}

QByteArray moduleJson(const Module& m, uint32_t word)
{
    QByteArray out = "{";
    bool first = true;
    for (const Knob& k : m.knobs) {
        out += (first ? "" : ", ") + str(k.key) + ": " + knobJson(k, word);
        first = false;
    }
    // Bits no knob owns are kept as hex, so import can restore them unchanged.
    const uint32_t other = word & ~m.ownedBits();
    if (other) out += ", \"other_bits\": " + str(hex32(other));
    return out + "}";
}

QByteArray presetJson(const PresetSlot& slot, const PresetRecord& r, PresetFileKind kind, const uint8_t* spareHalf)
{
    const QByteArray in = "      ";
    QList<QByteArray> lines;
    // The number is a JSON number for the internal presets and a string for card slots. A single
    // preset has no number at all.
    if (kind == PresetFileKind::AllPresets) lines << in + "\"number\": " + QByteArray::number(slot.number.toInt());
    else if (kind == PresetFileKind::CardPresets) lines << in + "\"number\": " + str(slot.number);
    lines << in + "\"name\": " + str(QString::fromLatin1(r.name().c_str(), int(r.name().size())));
    // A sort_index of 0 is left out, and import then leaves it at the record's zero.
    if (r.sortIndex()) lines << in + "\"sort_index\": " + QByteArray::number(r.sortIndex());
    QByteArrayList chain;
    for (int j = 0; j < PresetRecord::ChainSlots; ++j) {
        const Module* m = moduleOfKind(r.chain(j));
        // A chain id with no module is written as its number, which import accepts as 0..255.
        chain << (m ? str(m->key()) : QByteArray::number(r.chain(j)));
    }
    lines << in + "\"chain\": [" + chain.join(", ") + "]";
    QByteArrayList modules;
    for (const Module* m : modulesInChainOrder(r))
        modules << in + "  " + str(m->key()) + ": " + moduleJson(*m, moduleWordOf(r, *m));
    lines << in + "\"modules\": {\n" + modules.join(",\n") + "\n" + in + "}";
    const std::vector<int> unused = unusedWords();
    // The unused words are written only when one of them is nonzero, and then all of them are
    // written, in order.
    if (std::any_of(unused.begin(), unused.end(), [&](int i) { return r.moduleWord(i) != 0; })) {
        QByteArrayList words;
        for (int i : unused) words << str(hex32(r.moduleWord(i)));
        lines << in + "\"unused_words\": [" + words.join(", ") + "]";
    }
    // Bytes the programs keep at 0; shown only when a file holds something there.
    const int tail = PresetRecord::NameOffset + r.nameLength() + 1;
    const int tailBytes = PresetRecord::NameOffset + PresetRecord::NameBytes - tail;
    QByteArrayList other;
    if (tailBytes > 0 && !allZero(r.bytes.data() + tail, tailBytes))
        other << "\"name_tail\": " + str(hexBytes(r.bytes.data() + tail, tailBytes));
    if (!allZero(r.bytes.data() + ReservedOffset, ReservedBytes))
        other << "\"reserved\": " + str(hexBytes(r.bytes.data() + ReservedOffset, ReservedBytes));
    if (!other.isEmpty()) lines << in + "\"other_bytes\": {" + other.join(", ") + "}";
    // Card slots hold two records. The second is written as "default" when its CRC-covered bytes
    // equal a reset record, and as hex otherwise.
    if (spareHalf) {
        const PresetRecord d = defaultRecord();
        lines << in + "\"unused_half\": " +
                     str(std::memcmp(spareHalf, d.bytes.data(), CrcCovered) == 0 ? QStringLiteral("default")
                                                                                 : hexBytes(spareHalf, CrcCovered));
    }
    // Lines are assembled by hand, so the key order and indentation stay fixed instead of
    // following QJsonDocument's sorted output.
    return "    {\n" + lines.join(",\n") + "\n    }";
}

// ---- import ----

class Importer {
public:
    // error holds the first failure only, because every check returns at once on failing. notes
    // collect changes that did not stop the import.
    QString error;
    QStringList notes;
    int version = Version;
    // The file a partial document is merged into; nullptr: the document is the whole file.
    const QByteArray* base = nullptr;
    // merging is set from base by document() before any preset is read.
    bool merging = false;

    bool fail(const QString& place, const QString& what)
    {
        // fail always returns false, so callers can write return fail(...). An empty place gives
        // the message alone.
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
        // With the NaN default, non-numbers also fail the floor test. 1.5 fails as not whole, and
        // 256 fails against hi 255.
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
        // The prefix must be a lowercase "0x" followed by at most eight digits, so the string is
        // at most ten characters. Anything else leaves ok false and out 0.
        out = s.startsWith(QLatin1String("0x")) && s.size() <= 10 ? s.mid(2).toUInt(&ok, 16) : 0;
        if (!v.isString() || !ok) return fail(place, QStringLiteral("expected a hex word such as \"0x00000000\""));
        return true;
    }

    bool hexData(const QJsonValue& v, int bytes, const QString& place, QByteArray& out)
    {
        const QString s = v.toString();
        // QByteArray::fromHex skips characters that are not hex digits, so the regex and the exact
        // length of 2 * bytes are what enforce the format.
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

    bool knob(const Knob& k, const QJsonValue& v, const QString& place, uint32_t& word)
    {
        if (k.type == KnobType::Switch) {
            int on = 0;
            // Besides a bool, a switch takes a text that valueFromText matches, such as "on" or
            // "off".
            if (v.isBool()) on = v.toBool();
            else if (!v.isString() || !k.valueFromText(v.toString().toStdString(), on))
                return fail(place, QStringLiteral("expected true or false"));
            word = k.field.put(word, on);
            return true;
        }
        QJsonObject o;
        if (v.isString()) o.insert("text", v);
        else if (v.isDouble()) o.insert("text", QString::number(v.toDouble()));  // a number is its text, unit left out
        else if (v.isObject()) o = v.toObject();
        else return fail(place, QStringLiteral("expected a text such as \"%1\", or {\"text\": ..., \"raw\": ...}")
                                    .arg(QString::fromStdString(k.plainText(k.value(word)))));
        if (!onlyKeys(o, {"raw", "text"}, place)) return false;
        if (!o.contains("raw") && !o.contains("text")) return fail(place, QStringLiteral("needs \"text\" or \"raw\""));
        int value = 0;
        if (o.contains("raw")) {
            qint64 raw = 0;
            // raw is checked against the field's range before the text is looked at, so a bad raw
            // fails even beside a good text.
            if (!integer(o.value("raw"), k.minRaw(), k.maxRaw(), place + QStringLiteral(", raw"), raw)) return false;
            value = int(raw);
        }
        if (o.contains("text")) {
            if (!o.value("text").isString()) return fail(place, QStringLiteral("text: expected a text"));
            const QString given = o.value("text").toString();
            const std::string text = given.toStdString();
            int fromText = 0;
            if (!k.valueFromText(text, fromText)) {
                // A raw value shown as dashes, or as its own text, is given consistently.
                const bool matchesRaw = o.contains("raw") && (text == k.valueText(value) || text == k.plainText(value) ||
                                                              text == k.text(k.field.put(word, value)));
                if (!matchesRaw) return fail(place, QString::fromStdString(k.refusal(text)));
            } else if (!o.contains("raw")) {
                value = fromText;
            } else if (k.valueText(fromText) != k.valueText(value)) {
                // The text is what a person reads and edits; a raw left beside it is stale.
                notes << place + QStringLiteral(": text \"%1\" taken, raw %2 (\"%3\") left out")
                                     .arg(given)
                                     .arg(value)
                                     .arg(QString::fromStdString(k.plainText(value)));
                value = fromText;
            }
        }
        word = k.field.put(word, value);
        return true;
    }

    // The knob keys of the first version, renamed to today's.
    QJsonObject currentKeys(const Module& m, const QJsonObject& o) const
    {
        // Only version 1 needs renaming. Later versions pass the object through untouched.
        if (version != 1) return o;
        QJsonObject out;
        for (auto it = o.begin(); it != o.end(); ++it) {
            QString key = it.key();
            for (const RenamedKey& r : Version1Keys)
                if (key == QLatin1String(r.oldKey) && std::strcmp(r.module, m.key()) == 0) {
                    key = QLatin1String(r.key);
                    break;
                }
            out.insert(key, it.value());
        }
        return out;
    }

    bool module(const Module& m, const QJsonValue& v, const QString& place, uint32_t& word)
    {
        // A module that is absent or not an object fails as "missing".
        if (!v.isObject()) return fail(place, QStringLiteral("missing"));
        const QJsonObject o = currentKeys(m, v.toObject());
        QStringList keys{"other_bits"};
        for (const Knob& k : m.knobs) keys << QLatin1String(k.key);
        for (auto it = o.begin(); it != o.end(); ++it) {
            // An unknown key in a version-2 document that was a version-1 name gets a hint with
            // today's key. Other unknown keys list the allowed knobs.
            if (keys.contains(it.key())) continue;
            for (const RenamedKey& r : Version1Keys)
                if (it.key() == QLatin1String(r.oldKey) && std::strcmp(r.module, m.key()) == 0)
                    return fail(place, QStringLiteral("unknown key \"%1\" (a document of version 1 calls \"%2\" so)")
                                           .arg(it.key(), QLatin1String(r.key)));
            return fail(place, QStringLiteral("unknown key \"%1\" (knobs: %2)").arg(it.key(), keys.mid(1).join(QStringLiteral(", "))));
        }
        // word starts at 0, so every bit outside other_bits comes only from knobs.
        word = 0;
        if (o.contains("other_bits")) {
            if (!hexWord(o.value("other_bits"), place + QStringLiteral(", other_bits"), word)) return false;
            // other_bits may not touch a knob's bits, and bit 31 must be clear. Otherwise the same
            // bits could be set twice with different values.
            if (word & m.ownedBits())
                return fail(place + QStringLiteral(", other_bits"),
                            QStringLiteral("%1 overlaps the knobs' bits %2").arg(hex32(word), hex32(m.ownedBits())));
            if (word & 0x80000000u) return fail(place + QStringLiteral(", other_bits"), QStringLiteral("bit 31 must be clear"));
        }
        for (const Knob& k : m.knobs) {
            const QString kp = place + QStringLiteral(", ") + QLatin1String(k.key);
            // Every knob must be given; there are no defaults.
            if (!o.contains(QLatin1String(k.key))) return fail(kp, QStringLiteral("missing"));
        }
        // Switches and button groups first: a pot's dashes depend on them.
        for (const Knob& k : m.knobs)
            if (k.type != KnobType::Pot &&
                !knob(k, o.value(QLatin1String(k.key)), place + QStringLiteral(", ") + QLatin1String(k.key), word))
                return false;
        // Pots come second because their dashed text, which knob() accepts beside raw, depends on
        // the switch and choice fields already in word.
        for (const Knob& k : m.knobs)
            if (k.type == KnobType::Pot &&
                !knob(k, o.value(QLatin1String(k.key)), place + QStringLiteral(", ") + QLatin1String(k.key), word))
                return false;
        return true;
    }

    // What is wrong with a chain given by module names, naming the modules; empty when
    // the names are not the cause (ids given as numbers).
    static QString chainFault(const QJsonArray& chain)
    {
        // Slot numbers are stored 1-based. A non-string entry returns an empty message, since the
        // names are not then the cause.
        std::map<QString, QList<int>> at_;
        for (int j = 0; j < chain.size(); ++j) {
            if (!chain.at(j).isString()) return {};
            at_[chain.at(j).toString()] << j + 1;
        }
        QStringList faults;
        const QString first = chain.isEmpty() ? QString() : chain.first().toString();
        // The last entry is judged only when at least 14 are given. A shorter list would wrongly
        // name its own end as the misplaced limiter.
        const QString last = chain.size() < PresetRecord::ChainSlots ? QString() : chain.last().toString();
        if (first != QLatin1String("input"))
            faults << QStringLiteral("the input must come first, not \"%1\"").arg(first);
        if (chain.size() >= PresetRecord::ChainSlots && last != QLatin1String("limiter"))
            faults << QStringLiteral("the limiter must come last, not \"%1\"").arg(last);
        for (const Module& m : allModules()) {
            // at_[...] inserts an empty list for an absent key, which reports the module as
            // missing. Example: "sub" in slots 2 and 3 gives "\"sub\" is given 2 times (slots 2,
            // 3)".
            const QList<int> at = at_[QLatin1String(m.key())];
            QStringList numbers;
            for (int n : at) numbers << QString::number(n);
            if (at.size() > 1)
                faults << QStringLiteral("\"%1\" is given %2 times (slots %3)").arg(QLatin1String(m.key())).arg(at.size()).arg(numbers.join(QStringLiteral(", ")));
            else if (at.isEmpty())
                faults << QStringLiteral("\"%1\" is missing").arg(QLatin1String(m.key()));
        }
        return faults.join(QStringLiteral("; "));
    }

    bool preset(const QJsonObject& o, const QString& place, PresetFileKind kind, PresetRecord& r, PresetRecord* spare)
    {
        QStringList keys{"number", "name", "sort_index", "chain", "input", "modules", "unused_words", "other_bytes"};
        // Only card slots have a second half to describe.
        if (kind == PresetFileKind::CardPresets) keys << "unused_half";
        if (!onlyKeys(o, keys, place)) return false;
        // Each preset starts from a zeroed record, even in a merge, so a listed preset is replaced
        // whole. Only the spare half can carry over.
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
        if (!o.value("chain").isArray())
            return fail(place + QStringLiteral(", chain"), QStringLiteral("expected a list of 14 modules"));
        if (chain.size() != PresetRecord::ChainSlots) {
            const QString fault = chainFault(chain);
            return fail(place + QStringLiteral(", chain"), QStringLiteral("expected a list of 14 modules, %1 given%2")
                                                               .arg(chain.size())
                                                               .arg(fault.isEmpty() ? QString() : QStringLiteral(": ") + fault));
        }
        for (int j = 0; j < PresetRecord::ChainSlots; ++j) {
            const QJsonValue v = chain.at(j);
            const QString sp = place + QStringLiteral(", chain slot %1").arg(j + 1);
            if (v.isString()) {
                // Strings map to module kinds. Numbers are stored as raw ids, and the validation
                // below judges them.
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
        for (const Module& m : allModules()) moduleKeys << QLatin1String(m.key());
        if (!onlyKeys(modules, moduleKeys, place + QStringLiteral(", modules"))) return false;
        // The input stands among the modules; the first version kept it beside them.
        if (o.contains("input") && modules.contains("input"))
            return fail(place + QStringLiteral(", input"), QStringLiteral("given twice (beside and among the modules)"));
        for (const Module& m : allModules()) {
            uint32_t word = 0;
            // apart is true only for the input when the old outside key is present.
            const bool apart = m.kind == ModInput && o.contains("input");
            if (!module(m, apart ? o.value("input") : modules.value(QLatin1String(m.key())),
                        place + QStringLiteral(", ") + QLatin1String(m.key()), word))
                return false;
            setModuleWordOf(r, m, word);
        }
        const std::vector<int> unused = unusedWords();
        if (o.contains("unused_words")) {
            const QJsonArray words = o.value("unused_words").toArray();
            // The list must match the unused word count exactly and in order.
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
                // The room depends on the name length already stored, so the name is set before
                // this. The hex must fill that room exactly.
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
        // ValidatePreset may repair a record. Any change means the document describes something a
        // load would not keep, so it is refused.
        if (ValidatePreset(checked) != 0 || checked != r) {
            const QString fault = chainFault(chain);
            return fail(place + QStringLiteral(", chain"),
                        !fault.isEmpty() ? fault
                                         : QStringLiteral("not a valid chain: the input first, the twelve modules after it "
                                                          "each once (the ids of slots 1 to 13 add up to 104), a module in slot 14"));
        }
        if (spare) {
            // A merge keeps the slot's other half unless the document names it.
            if (!merging) *spare = defaultRecord();
            const QJsonValue half = o.value("unused_half");
            if (half == QJsonValue(QStringLiteral("default"))) {
                *spare = defaultRecord();
            } else if (o.contains("unused_half")) {
                QByteArray bytes;
                if (!hexData(half, CrcCovered, place + QStringLiteral(", unused_half"), bytes)) return false;
                // Hex replaces only the CRC-covered bytes of the spare. Its remaining bytes stay
                // as before.
                std::memcpy(spare->bytes.data(), bytes.constData(), CrcCovered);
            }
        }
        return true;
    }

    bool date(const QJsonObject& root, AreaHeader& h)
    {
        // A fresh file is stamped with today's date, which a given date then overrides. A merge
        // keeps the base header's date.
        if (!merging) h.stamp(TodayAsHeaderDate());
        if (root.contains("date")) {
            static const QRegularExpression re(QStringLiteral("^(\\d{1,5})-(\\d{1,3})-(\\d{1,3})$"));
            const auto m = re.match(root.value("date").toString());
            const uint y = m.captured(1).toUInt(), mo = m.captured(2).toUInt(), d = m.captured(3).toUInt();
            if (!root.value("date").isString() || !m.hasMatch() || y > 0xFFFF || mo > 0xFF || d > 0xFF)
                return fail(QStringLiteral("date"), QStringLiteral("expected a date such as \"2026-12-13\""));
            // The parts are packed as year << 16 | month << 8 | day. For example "2026-12-13"
            // gives 0x07EA0C0D.
            h.setDate(y << 16 | mo << 8 | d);
        }
        if (root.contains("header_value")) {
            qint64 v = 0;
            // header_value may be any 32-bit unsigned value. Export omits it when it equals
            // AreaHeader::DefaultValue.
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
            // The parser's byte offset is turned into a 1-based line and column by counting
            // newlines up to it.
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
        if (root.value("version") != QJsonValue(1) && root.value("version") != QJsonValue(Version))
            return fail(QStringLiteral("version"), QStringLiteral("expected 1 or %1").arg(Version));
        // version is read after the check, so it is 1 or 2. currentKeys relies on this.
        version = root.value("version").toInt();
        merging = base != nullptr;
        PresetFileKind named;
        if (!kindFromWord(root.value("kind").toString(), named))
            return fail(QStringLiteral("kind"), QStringLiteral("expected \"qor\", \"qsm\" or \"qsp\""));
        // The document's kind word must name the same file kind the caller asks for.
        if (named != kind)
            return fail(QStringLiteral("kind"), QStringLiteral("the document holds a .%1 file, not a .%2 file")
                                                  .arg(kindWord(named), kindWord(kind)));
        QStringList keys{"format", "version", "kind", "presets"};
        // A single preset has no header, so "date" and "header_value" are unknown keys for it.
        if (kind != PresetFileKind::SinglePreset) keys << "date" << "header_value";
        if (kind == PresetFileKind::CardPresets) keys << "holder" << "holder_tail";
        if (!onlyKeys(root, keys, QString())) return false;

        PresetMemory memory;
        AreaHeader header;
        const std::vector<PresetSlot> entries = presetSlots(kind);
        std::vector<PresetRecord> records(entries.size()), spares(entries.size());
        const auto* baseBytes = merging ? reinterpret_cast<const uint8_t*>(base->constData()) : nullptr;
        // The merge copies the base file's header, card holder, records and card spare halves from
        // the same offsets the export reads.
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
        if (kind != PresetFileKind::SinglePreset && !date(root, header)) return false;
        // A tail alone is refused because its place follows the holder's length.
        if (merging && root.contains("holder_tail") && !root.contains("holder"))
            return fail(QStringLiteral("holder_tail"), QStringLiteral("given without \"holder\""));
        // A full card import always rewrites the holder, left empty when none is given. A merge
        // rewrites it only when "holder" is given.
        if (kind == PresetFileKind::CardPresets && (!merging || root.contains("holder"))) {
            QByteArray holder;
            if (root.contains("holder") && !latin1(root.value("holder"), HolderNameBytes, QStringLiteral("holder"), holder))
                return false;
            memory.holderName.fill(0);
            std::memcpy(memory.holderName.data(), holder.constData(), size_t(holder.size()));
            if (root.contains("holder_tail")) {
                // The room is the bytes after the holder's terminating zero. A holder of
                // HolderNameBytes - 1 characters or more leaves none.
                const int room = HolderNameBytes - holder.size() - 1;
                QByteArray tail;
                if (room <= 0) return fail(QStringLiteral("holder_tail"), QStringLiteral("no room after the holder name"));
                if (!hexData(root.value("holder_tail"), room, QStringLiteral("holder_tail"), tail)) return false;
                std::memcpy(memory.holderName.data() + holder.size() + 1, tail.constData(), size_t(room));
            }
        }

        const QJsonArray presets = root.value("presets").toArray();
        // A full import must list every preset. A merge takes 1 up to that many.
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
                // The number is matched as text. For example 7 becomes "7", while 7.5 or a string
                // in an internal-preset document matches no slot.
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
                // seen stops two entries from writing to the same slot.
                if (seen[at]) return fail(place, QStringLiteral("given twice"));
            } else {
                place = QStringLiteral("preset");
                if (p.contains("number")) return fail(place, QStringLiteral("unknown key \"number\""));
            }
            // For a single preset, at stays 0.
            seen[at] = true;
            if (!preset(p, place, kind, records[at], kind == PresetFileKind::CardPresets ? &spares[at] : nullptr))
                return false;
        }

        switch (kind) {
        case PresetFileKind::SinglePreset:
            // A single preset carries its own CRC. The area files get theirs from UpdateChecksums.
            records[0].updateCrc();
            file = encodeSinglePreset(records[0]);
            break;
        case PresetFileKind::AllPresets:
            // Records are listed in display order and placed at the memory index DisplayToRecord
            // gives.
            for (int n = 0; n < InternalPresets; ++n) memory.presets[size_t(DisplayToRecord(n))] = records[size_t(n)];
            memory.internalHeader = header;
            // Checksums are computed only after every record and the header are in place.
            UpdateChecksums(memory);
            file = encodeAllPresets(memory);
            break;
        case PresetFileKind::CardPresets:
            for (int slot = 0; slot < 3; ++slot) {
                // Each of the three card slots is two neighbouring records from CardFirstRecord:
                // the preset first, then its spare half.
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
    // file must be at least as long as the kind's layout, since the header, holder and records are
    // copied from fixed offsets without a size check.
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.constData());
    QList<QByteArray> head{"  \"format\": " + str(Format), "  \"kind\": " + str(kindWord(kind)),
                           "  \"version\": " + QByteArray::number(Version)};
    if (kind != PresetFileKind::SinglePreset) {
        AreaHeader h;
        std::memcpy(h.bytes.data(), bytes, AreaHeader::Size);
        head << "  \"date\": " + str(dateText(h.date()));
        // The date is always written, while header_value is written only when it differs from the
        // default.
        if (h.headerValue() != AreaHeader::DefaultValue) head << "  \"header_value\": " + QByteArray::number(h.headerValue());
    }
    if (kind == PresetFileKind::CardPresets) {
        const uint8_t* holder = bytes + AreaHeader::Size;
        // The holder name runs to its first zero byte, or fills all HolderNameBytes when there is
        // none.
        const int len = int(std::find(holder, holder + HolderNameBytes, 0) - holder);
        head << "  \"holder\": " + str(QString::fromLatin1(reinterpret_cast<const char*>(holder), len));
        // Bytes after the terminator are written only when nonzero, matching what import rebuilds
        // from "holder_tail".
        if (len + 1 < HolderNameBytes && !allZero(holder + len + 1, HolderNameBytes - len - 1))
            head << "  \"holder_tail\": " + str(hexBytes(holder + len + 1, HolderNameBytes - len - 1));
    }
    QByteArrayList presets;
    for (const PresetSlot& s : presetSlots(kind))
        presets << presetJson(s, recordAt(file, s.offset), kind,
                              kind == PresetFileKind::CardPresets ? bytes + s.offset + PresetRecord::Size : nullptr);
    head << "  \"presets\": [\n" + presets.join(",\n") + "\n  ]";
    return "{\n" + head.join(",\n") + "\n}\n";
}

bool importPresetDocument(const QByteArray& json, PresetFileKind kind, QByteArray& file, QString& error, QStringList* notes)
{
    Importer im;
    QByteArray out;
    // file and notes are written only on success, and error only on failure, so a failed import
    // leaves the caller's file untouched.
    if (!im.document(json, kind, out)) {
        error = im.error;
        return false;
    }
    if (notes) *notes = im.notes;
    file = out;
    return true;
}

bool mergePresetDocument(const QByteArray& json, PresetFileKind kind, const QByteArray& base, QByteArray& file,
                         QString& error, QStringList* notes)
{
    Importer im;
    // A base makes document() merge: everything the JSON leaves out is taken from base.
    im.base = &base;
    QByteArray out;
    if (!im.document(json, kind, out)) {
        error = im.error;
        return false;
    }
    if (notes) *notes = im.notes;
    file = out;
    return true;
}

} // namespace qor::modules
