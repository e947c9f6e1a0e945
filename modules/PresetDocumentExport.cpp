// A preset file written as a document: keys in reading order, knobs as their editors
// show them, and every byte besides the checksums somewhere in it.
#include "modules/PresetDocument.h"
#include "modules/PresetDocumentFormat.h"
#include "modules/WordText.h"
#include "modules/JsonText.h"

#include <algorithm>
#include <cstring>

namespace qor::modules::document {

namespace {

// Lowercase hex with no separators, the form the import's hexData takes back.
QString hexBytes(const uint8_t* p, int n) { return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), n).toHex()); }

bool allZero(const uint8_t* p, int n) { return std::all_of(p, p + n, [](uint8_t b) { return b == 0; }); }

// The modules of a record in its chain's order, then those the chain leaves out.
std::vector<const Module*> modulesInChainOrder(const PresetRecord& r)
{
    std::vector<const Module*> order;
    for (int j = 0; j < PresetRecord::ChainSlots; ++j) {
        const Module* m = moduleOfKind(r.chain(j));
        // Kinds that name no module, and modules the chain names twice, add nothing. Each chained
        // module is listed once, at its first place.
        if (m && std::find(order.begin(), order.end(), m) == order.end()) order.push_back(m);
    }
    // Modules the chain leaves out still get written, after the chained ones, so their words are
    // not lost.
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
    // A switch is a JSON boolean: any nonzero value is true.
    if (k.type == KnobType::Switch) return v ? "true" : "false";
    const std::string text = k.plainText(v);
    int back = 0;
    // The text is parsed back. Only if it gives the same value is the text written alone. If
    // values 7 and 8 both showed "4.0 : 1" and the parse gave 7, value 8 would be written as
    // {"text": "4.0 : 1", "raw": 8}.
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
    // Bits of the word that no knob of this module owns are kept as hex, and written only when
    // some are set.
    const uint32_t other = word & ~m.ownedBits();
    if (other) out += ", \"other_bits\": " + str(hex32(other));
    return out + "}";
}

QByteArray presetJson(const PresetSlot& slot, const PresetRecord& r, PresetFileKind kind, const uint8_t* spareHalf)
{
    const QByteArray in = "      ";
    QList<QByteArray> lines;
    // All-presets files write the number as a JSON number and card files as text. A single preset
    // has no number; the import checks each against the kind.
    if (kind == PresetFileKind::AllPresets) lines << in + "\"number\": " + QByteArray::number(slot.number.toInt());
    else if (kind == PresetFileKind::CardPresets) lines << in + "\"number\": " + str(slot.number);
    lines << in + "\"name\": " + str(QString::fromLatin1(r.name().c_str(), int(r.name().size())));
    // Omitted when zero; the import then leaves the record as it was read or reset.
    if (r.sortIndex()) lines << in + "\"sort_index\": " + QByteArray::number(r.sortIndex());
    QByteArrayList chain;
    for (int j = 0; j < PresetRecord::ChainSlots; ++j) {
        const Module* m = moduleOfKind(r.chain(j));
        // A chain entry naming no known module is written as its raw number, so the byte survives.
        chain << (m ? str(m->key()) : QByteArray::number(r.chain(j)));
    }
    lines << in + "\"chain\": [" + chain.join(", ") + "]";
    QByteArrayList modules;
    for (const Module* m : modulesInChainOrder(r))
        modules << in + "  " + str(m->key()) + ": " + moduleJson(*m, moduleWordOf(r, *m));
    lines << in + "\"modules\": {\n" + modules.join(",\n") + "\n" + in + "}";
    const std::vector<int> unused = unusedWords();
    // Written only when some unused word is nonzero, but then every unused word is written in
    // order, so the positions line up on import.
    if (std::any_of(unused.begin(), unused.end(), [&](int i) { return r.moduleWord(i) != 0; })) {
        QByteArrayList words;
        for (int i : unused) words << str(hex32(r.moduleWord(i)));
        lines << in + "\"unused_words\": [" + words.join(", ") + "]";
    }
    // Bytes the programs keep at 0; shown only when a file holds something there.
    const int tail = PresetRecord::NameOffset + r.nameLength() + 1;
    // A name that fills the field leaves no tail, hence the check for more than 0 bytes.
    const int tailBytes = PresetRecord::NameOffset + PresetRecord::NameBytes - tail;
    QByteArrayList other;
    if (tailBytes > 0 && !allZero(r.bytes.data() + tail, tailBytes))
        other << "\"name_tail\": " + str(hexBytes(r.bytes.data() + tail, tailBytes));
    if (!allZero(r.bytes.data() + ReservedOffset, ReservedBytes))
        other << "\"reserved\": " + str(hexBytes(r.bytes.data() + ReservedOffset, ReservedBytes));
    if (!other.isEmpty()) lines << in + "\"other_bytes\": {" + other.join(", ") + "}";
    // Card files only: the record that follows each preset. Its checksum-covered bytes are written
    // as "default" when they match a reset record, otherwise as hex.
    if (spareHalf) {
        const PresetRecord d = defaultRecord();
        lines << in + "\"unused_half\": " +
                     str(std::memcmp(spareHalf, d.bytes.data(), CrcCovered) == 0 ? QStringLiteral("default")
                                                                                 : hexBytes(spareHalf, CrcCovered));
    }
    return "    {\n" + lines.join(",\n") + "\n    }";
}

} // namespace

} // namespace qor::modules::document

namespace qor::modules {

using namespace document;

QByteArray exportPresetDocument(const QByteArray& file, PresetFileKind kind)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.constData());
    QList<QByteArray> head{"  \"format\": " + str(Format), "  \"kind\": " + str(kindWord(kind)),
                           "  \"version\": " + QByteArray::number(Version)};
    // Single-preset files carry no area header.
    if (kind != PresetFileKind::SinglePreset) {
        AreaHeader h;
        std::memcpy(h.bytes.data(), bytes, AreaHeader::Size);
        head << "  \"date\": " + str(dateText(h.date()));
        // Only a header value other than the default is shown.
        if (h.headerValue() != AreaHeader::DefaultValue) head << "  \"header_value\": " + QByteArray::number(h.headerValue());
    }
    if (kind == PresetFileKind::CardPresets) {
        const uint8_t* holder = bytes + AreaHeader::Size;
        // The holder name runs to its first zero, or fills the field when there is none.
        const int len = int(std::find(holder, holder + HolderNameBytes, 0) - holder);
        head << "  \"holder\": " + str(QString::fromLatin1(reinterpret_cast<const char*>(holder), len));
        // The tail starts past the terminating zero and is shown only when it holds something.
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

} // namespace qor::modules
