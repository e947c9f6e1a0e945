// One preset of a document read into its record: name, chain, each module's knobs (the
// switches first, as a pot's dashes depend on them) and the bytes no knob owns. The
// record must then pass validation unchanged.
#include "modules/PresetDocumentImport.h"
#include "modules/PresetDocumentFormat.h"
#include "modules/PresetDocumentVersion1.h"
#include "modules/WordText.h"

#include <map>

#include <cstring>

namespace qor::modules::document {

namespace {

// The input module's word is kept apart from the module-word array, so the store is routed by
// comparing m.word() with editors::InputWordIndex; moduleWordOf in PresetText.cpp reads the same
// split back.
void setModuleWordOf(PresetRecord& r, const Module& m, uint32_t w)
{
    if (m.word() == editors::InputWordIndex) r.setInputWord(w);
    else r.setModuleWord(m.word(), w);
}

} // namespace

// Parses one knob's value and puts it into its field of `word` through k.field.put, leaving the
// word's other bits as they were. A switch takes a JSON bool or a text that valueFromText accepts.
// Other knobs take a text, a number, or an object with "text" and/or "raw". When a check fails,
// the function returns through fail before `word` is written.
bool Importer::knob(const Knob& k, const QJsonValue& v, const QString& place, uint32_t& word)
{
    if (k.type == KnobType::Switch) {
        int on = 0;
        if (v.isBool()) on = v.toBool();
        else if (!v.isString() || !k.valueFromText(v.toString().toStdString(), on))
            return fail(place, QStringLiteral("expected true or false"));
        word = k.field.put(word, on);
        return true;
    }
    QJsonObject o;
    // All three accepted shapes become one object, so the raw and text rules below run once. For
    // example, the number 4.0 becomes {"text": "4"}, since QString::number drops the trailing
    // zero.
    if (v.isString()) o.insert("text", v);
    else if (v.isDouble()) o.insert("text", QString::number(v.toDouble()));  // a number is its text, unit left out
    else if (v.isObject()) o = v.toObject();
    else return fail(place, QStringLiteral("expected a text such as \"%1\", or {\"text\": ..., \"raw\": ...}")
                                .arg(QString::fromStdString(k.plainText(k.value(word)))));
    if (!onlyKeys(o, {"raw", "text"}, place)) return false;
    if (!o.contains("raw") && !o.contains("text")) return fail(place, QStringLiteral("needs \"text\" or \"raw\""));
    // Holds the raw value when "raw" is given. It is then replaced by the text's value when the
    // text parses and renders differently, or, with no raw, it is set from the text alone.
    int value = 0;
    if (o.contains("raw")) {
        qint64 raw = 0;
        if (!integer(o.value("raw"), k.minRaw(), k.maxRaw(), place + QStringLiteral(", raw"), raw)) return false;
        value = int(raw);
    }
    if (o.contains("text")) {
        if (!o.value("text").isString()) return fail(place, QStringLiteral("text: expected a text"));
        const QString given = o.value("text").toString();
        const std::string text = given.toStdString();
        int fromText = 0;
        // A text that does not parse is still accepted beside a raw value if it equals one of that
        // raw value's renderings. Those are valueText, plainText, or the text of the word with the
        // raw value put in, which is what shows dashes that depend on switches already in the
        // word.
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
            // When text and raw render the same valueText, this branch is skipped and the raw
            // value stands. A raw value finer than its text can show therefore survives.
            value = fromText;
        }
    }
    word = k.field.put(word, value);
    return true;
}

// Builds one module's word from its JSON object. Unknown keys are refused, other_bits seeds the
// word, and then every knob, each of which must be present, is put into its field, switches and
// choices before pots. Version-1 objects have their keys renamed first, so the checks below see
// only today's keys.
bool Importer::module(const Module& m, const QJsonValue& v, const QString& place, uint32_t& word)
{
    if (!v.isObject()) return fail(place, QStringLiteral("missing"));
    const QJsonObject o = version == 1 ? version1CurrentKeys(m, v.toObject()) : v.toObject();
    // "other_bits" heads the list so that keys.mid(1) names only the knobs in the error message.
    QStringList keys{"other_bits"};
    for (const Knob& k : m.knobs) keys << QLatin1String(k.key);
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (keys.contains(it.key())) continue;
        // In a later-version document, an old version-1 key such as reverb's "mix" is unknown
        // here. It gets a hint naming the key it became.
        if (const char* now = version1RenamedKey(m, it.key()))
            return fail(place, QStringLiteral("unknown key \"%1\" (a document of version 1 calls \"%2\" so)")
                                   .arg(it.key(), QLatin1String(now)));
        return fail(place, QStringLiteral("unknown key \"%1\" (knobs: %2)").arg(it.key(), keys.mid(1).join(QStringLiteral(", "))));
    }
    // The word starts from other_bits, or 0 when it is absent. Knobs then write only their own
    // fields into it.
    word = 0;
    if (o.contains("other_bits")) {
        if (!hexWord(o.value("other_bits"), place + QStringLiteral(", other_bits"), word)) return false;
        // other_bits may hold only bits that no knob owns, and never bit 31. Otherwise a knob's
        // field would arrive pre-set and the knob's value would not be the whole story.
        if (word & m.ownedBits())
            return fail(place + QStringLiteral(", other_bits"),
                        QStringLiteral("%1 overlaps the knobs' bits %2").arg(hex32(word), hex32(m.ownedBits())));
        if (word & 0x80000000u) return fail(place + QStringLiteral(", other_bits"), QStringLiteral("bit 31 must be clear"));
    }
    for (const Knob& k : m.knobs) {
        const QString kp = place + QStringLiteral(", ") + QLatin1String(k.key);
        // Every knob is checked for presence before any value is parsed, so a missing knob is
        // reported ahead of a bad value.
        if (!o.contains(QLatin1String(k.key))) return fail(kp, QStringLiteral("missing"));
    }
    // Switches and button groups first: a pot's dashes depend on them.
    for (const Knob& k : m.knobs)
        if (k.type != KnobType::Pot &&
            !knob(k, o.value(QLatin1String(k.key)), place + QStringLiteral(", ") + QLatin1String(k.key), word))
            return false;
    for (const Knob& k : m.knobs)
        if (k.type == KnobType::Pot &&
            !knob(k, o.value(QLatin1String(k.key)), place + QStringLiteral(", ") + QLatin1String(k.key), word))
            return false;
    return true;
}

// Explains a wrong chain in module names. It returns empty as soon as any entry is not a string.
// It collects the 1-based slots of each name: a name at slots 2 and 5 gives "\"x\" is given 2
// times (slots 2, 5)". Names that match no module are collected but never reported.
QString Importer::chainFault(const QJsonArray& chain)
{
    std::map<QString, QList<int>> at_;
    for (int j = 0; j < chain.size(); ++j) {
        if (!chain.at(j).isString()) return {};
        at_[chain.at(j).toString()] << j + 1;
    }
    QStringList faults;
    // An empty chain leaves `first` empty, giving "not \"\"".
    const QString first = chain.isEmpty() ? QString() : chain.first().toString();
    // The last slot is judged only when the list is at least ChainSlots long; a shorter list
    // cannot be faulted on its limiter.
    const QString last = chain.size() < PresetRecord::ChainSlots ? QString() : chain.last().toString();
    if (first != QLatin1String("input"))
        faults << QStringLiteral("the input must come first, not \"%1\"").arg(first);
    if (chain.size() >= PresetRecord::ChainSlots && last != QLatin1String("limiter"))
        faults << QStringLiteral("the limiter must come last, not \"%1\"").arg(last);
    for (const Module& m : allModules()) {
        // operator[] yields an empty list for a module the chain never names, which is then
        // reported as missing.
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

// Fills r from one preset object in a fixed order: name, sort_index, chain, module words, unused
// words, other bytes. The name comes first because name_tail's position depends on it. A copy must
// then pass ValidatePreset unchanged. When spare is given, it receives the slot's other half.
bool Importer::preset(const QJsonObject& o, const QString& place, PresetFileKind kind, PresetRecord& r, PresetRecord* spare)
{
    QStringList keys{"number", "name", "sort_index", "chain", "input", "modules", "unused_words", "other_bytes"};
    if (kind == PresetFileKind::CardPresets) keys << "unused_half";
    if (!onlyKeys(o, keys, place)) return false;
    // A fresh record means that parts the document leaves out (sort_index, unused_words,
    // other_bytes) keep a default-constructed record's bytes.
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
    // toArray on a value that is not an array gives an empty array. Reading it before the isArray
    // check is therefore harmless.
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
        // A slot is either a module key or a bare id from 0 to 255. Bare ids are not matched
        // against modules here; the validation at the end judges them.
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
    for (const Module& m : allModules()) moduleKeys << QLatin1String(m.key());
    if (!onlyKeys(modules, moduleKeys, place + QStringLiteral(", modules"))) return false;
    // The input stands among the modules; the first version kept it beside them.
    if (o.contains("input") && modules.contains("input"))
        return fail(place + QStringLiteral(", input"), QStringLiteral("given twice (beside and among the modules)"));
    // module() fails with "missing" on anything but an object, so every module in allModules must
    // appear in the document.
    for (const Module& m : allModules()) {
        uint32_t word = 0;
        const bool apart = m.kind == ModInput && o.contains("input");
        if (!module(m, apart ? o.value("input") : modules.value(QLatin1String(m.key())),
                    place + QStringLiteral(", ") + QLatin1String(m.key()), word))
            return false;
        setModuleWordOf(r, m, word);
    }
    // unusedWords gives the word indices no module uses. Without "unused_words" they keep the
    // fresh record's values, and the count must match exactly.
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
            // name_tail covers the name field after the byte that follows the name. A 5-character
            // name leaves NameBytes - 6 bytes, starting 6 bytes into the field.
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
    // ValidatePreset works on a copy; comparing it with r catches a record that a load would
    // accept only after altering it. The report uses chainFault's names when it finds a fault, and
    // otherwise states the chain rule.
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
        // A missing key makes `half` undefined, which never equals "default". The text "default"
        // resets the half even in a merge.
        if (half == QJsonValue(QStringLiteral("default"))) {
            *spare = defaultRecord();
        } else if (o.contains("unused_half")) {
            QByteArray bytes;
            // Only the first CrcCovered bytes of the spare record are overwritten from the hex
            // data.
            if (!hexData(half, CrcCovered, place + QStringLiteral(", unused_half"), bytes)) return false;
            std::memcpy(spare->bytes.data(), bytes.constData(), CrcCovered);
        }
    }
    return true;
}

} // namespace qor::modules::document
