// Preset files as JSON documents: every file the programs write comes back byte for
// byte, and hand-edited documents give the words the editors would store, or one
// message naming the place.
#include "SampleFiles.h"

#include "modules/PresetDocument.h"
#include "modules/PresetFileView.h"
#include "modules/PresetText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace qor;
using namespace qor::modules;

namespace {

// One case of the round-trip suite: a label, the file kind that export and import are told, and a
// builder that makes the file only when the test body calls it.
struct FileCase {
    const char* what;
    PresetFileKind kind;
    std::function<QByteArray()> file;
};
// gtest calls PrintTo to show a parameter; printing only the label makes a failing case appear by
// name rather than as raw object bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.what; }

// Works on a copy because the sample record is const. The CRC is refreshed before encoding so that
// the single-preset file passes the findings check that opens the round trip.
QByteArray single(const PresetRecord& r)
{
    PresetRecord c = r;
    c.updateCrc();
    return encodeSinglePreset(c);
}

// Covers all three kinds with both default and random contents, plus a card with an empty slot.
// Each random image has its own fixed seed, so every case is different but repeats exactly.
const FileCase files[] = {
    {"default image", PresetFileKind::AllPresets, [] { return encodeAllPresets(samples::startUp()); }},
    {"default card", PresetFileKind::CardPresets, [] { return encodeCardPresets(samples::startUp()); }},
    {"random image 1", PresetFileKind::AllPresets, [] { return encodeAllPresets(samples::randomImage(1)); }},
    {"random image 2", PresetFileKind::AllPresets, [] { return encodeAllPresets(samples::randomImage(2)); }},
    {"random card", PresetFileKind::CardPresets, [] { return encodeCardPresets(samples::randomImage(3)); }},
    {"card with an empty slot", PresetFileKind::CardPresets, [] { return encodeCardPresets(samples::cardWithEmptySlot()); }},
    {"single preset", PresetFileKind::SinglePreset, [] { return single(samples::randomImage(4).presets[17]); }},
    {"single default preset", PresetFileKind::SinglePreset, [] { return single(samples::startUp().presets[0]); }},
};

// A stateless fixture; it is needed only so that TEST_P can be instantiated over the table.
class DocumentRoundTrip : public ::testing::TestWithParam<FileCase> {};

TEST_P(DocumentRoundTrip, ExportThenImportIsByteExact)
{
    // The order is: build the file, check it, export it, import the text, compare, and then export
    // again to check that the text is stable.
    const FileCase& c = GetParam();
    const QByteArray file = c.file();
    // Stops here if the sample file itself has findings, so that a later failure can only come
    // from the document code.
    ASSERT_TRUE(presetFileFindings(file, c.kind).isEmpty());
    const QByteArray doc = exportPresetDocument(file, c.kind);
    QByteArray back;
    QString error;
    ASSERT_TRUE(importPresetDocument(doc, c.kind, back, error)) << error.toStdString();
    // Comparing hex strings makes gtest print the differing bytes as readable text.
    EXPECT_EQ(back.toHex().toStdString(), file.toHex().toStdString());
    // Stable text: the document of the file it gave is the same document.
    EXPECT_EQ(exportPresetDocument(back, c.kind), doc);
}

// Each entry of the table becomes its own test, reported under its PrintTo label.
INSTANTIATE_TEST_SUITE_P(Files, DocumentRoundTrip, ::testing::ValuesIn(files));

// ---- hand-edited documents ----

QJsonObject defaultDocument()
{
    // The start-up image, exported and parsed back into a JSON object. Every hand-edited case
    // starts from this document, which is known to import, and changes one thing in it.
    return QJsonDocument::fromJson(exportPresetDocument(encodeAllPresets(samples::startUp()), PresetFileKind::AllPresets))
        .object();
}

// Applies edit to preset 12 of the default document.
QByteArray edited(const std::function<void(QJsonObject& preset)>& edit)
{
    // Qt JSON objects and arrays are values, so each edited level must be written back into the
    // level above it. Editing p alone would leave root unchanged.
    QJsonObject root = defaultDocument();
    QJsonArray presets = root.value("presets").toArray();
    // Index 11 is the twelfth entry, which the error messages call "preset 12".
    QJsonObject p = presets.at(11).toObject();
    edit(p);
    presets.replace(11, p);
    root.insert("presets", presets);
    // The result is indented JSON text, the same form a person would edit.
    return QJsonDocument(root).toJson();
}

// Applies the same write-back at three levels: knob into module, module into modules, modules into
// preset. A module key that is absent reads as an empty object, so the module would then hold only
// this knob.
void setKnob(QJsonObject& preset, const char* module, const char* knob, const QJsonValue& value)
{
    QJsonObject modules = preset.value("modules").toObject();
    QJsonObject m = modules.value(module).toObject();
    m.insert(knob, value);
    modules.insert(module, m);
    preset.insert("modules", modules);
}

TEST(DocumentImport, TextTakesTheWordTheEditorStores)
{
    // 6.0 : 1 is what the compressor's ratio pot shows at position 56 (value 60).
    const QByteArray doc = edited([](QJsonObject& p) { setKnob(p, "compressor", "ratio", QJsonObject{{"text", "6.0 : 1"}}); });
    QByteArray file;
    QString error;
    ASSERT_TRUE(importPresetDocument(doc, PresetFileKind::AllPresets, file, error)) << error.toStdString();
    // Reads preset 12's record from the written file: the header, then the record slot that
    // display index 11 maps to.
    const PresetRecord r = recordAt(file, AreaHeader::Size + DisplayToRecord(11) * PresetRecord::Size);
    const editors::EditorDef& comp = editors::compDef();
    // Checks the word two ways, against the compressor editor's own pot step and against a literal
    // word. A change on either side shows up as a failure here.
    EXPECT_EQ(r.moduleWord(7), comp.moved(0, 0x00000A00, 56));
    EXPECT_EQ(r.moduleWord(7), 0x00003C00u);
    // A file written by import must itself carry no findings.
    EXPECT_TRUE(presetFileFindings(file, PresetFileKind::AllPresets).isEmpty());
}

TEST(DocumentImport, TextsOfEveryPositionNameTheirValue)
{
    // Import by text must find a value each pot position stores with that very text, or a
    // document written by hand would not give what the editor gives. Where two values
    // share a text (equaliser bandwidth codes 19 and 20 both show 0.5) the first
    // position's value is taken.
    for (const Module& m : allModules())
        for (const Knob& k : m.knobs) {
            // Only pots have positions; switches and choices are skipped.
            if (k.type != KnobType::Pot) continue;
            for (int p = editors::PotMin; p <= editors::PotMax; ++p) {
                // v is the field value that position p stores.
                const int v = k.pot->move(p);
                // Two texts are tried: the knob's value text, and the pot's own display text when
                // it has one (display >= 0). When it has none, the value text is simply tried
                // twice.
                for (const std::string& text : {k.valueText(v), k.pot->display >= 0 ? k.pot->text(v) : k.valueText(v)}) {
                    int found = -1;
                    // ASSERT rather than EXPECT, because the checks that follow need a found
                    // value.
                    ASSERT_TRUE(k.valueFromText(text, found)) << m.key() << " " << k.key << " " << text;
                    // found may differ from v where two values share a text, so the texts are
                    // compared, not the values.
                    EXPECT_EQ(k.valueText(found), k.valueText(v)) << m.key() << " " << k.key << " position " << p;
                    // Scans up from PotMin to the first position that shows v's text. The scan
                    // always ends at or before p, since p itself matches. For bandwidth codes 19
                    // and 20 it stops at the position that stores 19.
                    int first = editors::PotMin;
                    while (k.valueText(k.pot->move(first)) != k.valueText(v)) ++first;
                    EXPECT_EQ(found, k.pot->move(first)) << m.key() << " " << k.key << " position " << p;
                }
            }
        }
}

// One refused document: a label, a builder for its text, and the exact error expected.
struct BadDocument {
    const char* what;
    std::function<QByteArray()> doc;
    const char* message;  // the whole message
};
// As for FileCase, failing cases are reported by their label.
void PrintTo(const BadDocument& c, std::ostream* os) { *os << c.what; }

// Replaces only preset 12's chain array and leaves its modules as exported.
QByteArray withChain(const QJsonArray& chain)
{
    return edited([&](QJsonObject& p) { p.insert("chain", chain); });
}

const BadDocument badDocuments[] = {
    {"unknown text",
     [] { return edited([](QJsonObject& p) { setKnob(p, "compressor", "ratio", QJsonObject{{"text", "loud"}}); }); },
     "preset 12, compressor, ratio: unknown text \"loud\" (allowed: 1.0 : 1 to 10.0 : 1)"},
    {"missing module",
     [] {
         // Removes the reverb module; the message names the preset and the module but no knob.
         return edited([](QJsonObject& p) {
             QJsonObject modules = p.value("modules").toObject();
             modules.remove("reverb");
             p.insert("modules", modules);
         });
     },
     "preset 12, reverb: missing"},
    {"name over 18 characters", [] { return edited([](QJsonObject& p) { p.insert("name", "Nineteen characters"); }); },
     "preset 12, name: longer than 18 characters"},
    {"malformed JSON", [] { return QByteArray("{\n  \"format\": \"qor-presets\",\n  \"version\": 1\n  \"kind\": \"qor\"\n}"); },
     "line 4, column 4: unterminated object"},
    {"raw out of its field",
     [] { return edited([](QJsonObject& p) { setKnob(p, "compressor", "ratio", QJsonObject{{"raw", 256}}); }); },
     "preset 12, compressor, ratio, raw: expected a whole number from 0 to 255"},
    {"other bits over a knob",
     [] { return edited([](QJsonObject& p) { setKnob(p, "limiter", "other_bits", "0x00000001"); }); },
     "preset 12, limiter, other_bits: 0x00000001 overlaps the knobs' bits 0x1000FFFF"},
    {"misspelt knob",
     [] { return edited([](QJsonObject& p) { setKnob(p, "compressor", "ratoi", QJsonObject{{"raw", 10}}); }); },
     "preset 12, compressor: unknown key \"ratoi\" (knobs: on, ratio, threshold, gain, attack, release)"},
    {"a knob's name of the first version in a document of today",
     [] { return edited([](QJsonObject& p) { setKnob(p, "reverb", "mix", "60 %"); }); },
     "preset 12, reverb: unknown key \"mix\" (a document of version 1 calls \"decay\" so)"},
    {"document of another kind",
     [] {
         // The document says "qsp" while the test imports it as AllPresets; the message names both
         // file kinds.
         QJsonObject root = defaultDocument();
         root.insert("kind", "qsp");
         return QJsonDocument(root).toJson();
     },
     "kind: the document holds a .qsp file, not a .qor file"},
    {"a part of the presets without --into",
     [] {
         // Keeps only three presets. A whole-file import needs all 100, and the message points to
         // the merge that takes a part.
         QJsonObject root = defaultDocument();
         QJsonArray presets = root.value("presets").toArray();
         while (presets.size() > 3) presets.removeLast();
         root.insert("presets", presets);
         return QJsonDocument(root).toJson();
     },
     "presets: expected a list of 100 presets, 3 given (import --into FILE changes only the presets given)"},
    // Values between the steps a knob stores: the nearest on either side.
    {"input gain between two 6 dB steps",
     [] { return edited([](QJsonObject& p) { setKnob(p, "input", "gain", "10 dB"); }); },
     "preset 12, input, gain: no step at \"10 dB\" (nearest: 6 dB, 12 dB)"},
    {"compressor ratio between tenths",
     [] { return edited([](QJsonObject& p) { setKnob(p, "compressor", "ratio", "6.05 : 1"); }); },
     "preset 12, compressor, ratio: no step at \"6.05 : 1\" (nearest: 6.0 : 1, 6.1 : 1)"},
    {"equaliser frequency between table entries",
     [] { return edited([](QJsonObject& p) { setKnob(p, "eq2", "frequency", "1050 Hz"); }); },
     "preset 12, eq2, frequency: no step at \"1050 Hz\" (nearest: 1000 Hz, 1120 Hz)"},
    {"expander ratio between steps",
     [] { return edited([](QJsonObject& p) { setKnob(p, "expander", "ratio", "1:1.25"); }); },
     "preset 12, expander, ratio: no step at \"1:1.25\" (nearest: 1 : 1.2, 1 : 1.3)"},
    {"compressor attack out of its range, told low to high",
     [] { return edited([](QJsonObject& p) { setKnob(p, "compressor", "attack", "9"); }); },
     "preset 12, compressor, attack: unknown text \"9\" (allowed: 0 to 7)"},
    {"input gain above its range", [] { return edited([](QJsonObject& p) { setKnob(p, "input", "gain", "60 dB"); }); },
     "preset 12, input, gain: unknown text \"60 dB\" (allowed: 0 dB to 54 dB)"},
    // Chains: the module at fault is named.
    {"a module twice, another missing",
     [] {
         // In the default chain, index 3 is de_esser and compressor is at index 10. The edit
         // therefore loses de_esser and puts compressor in slots 4 and 11, counted from 1.
         QJsonArray chain = defaultDocument().value("presets").toArray().at(11).toObject().value("chain").toArray();
         chain.replace(3, "compressor");
         return withChain(chain);
     },
     "preset 12, chain: \"de_esser\" is missing; \"compressor\" is given 2 times (slots 4, 11)"},
    {"a module left out",
     [] {
         // Index 9 is agc, so the chain drops to 13 entries with agc missing.
         QJsonArray chain = defaultDocument().value("presets").toArray().at(11).toObject().value("chain").toArray();
         chain.removeAt(9);
         return withChain(chain);
     },
     "preset 12, chain: expected a list of 14 modules, 13 given: \"agc\" is missing"},
    {"a module given twice over",
     [] {
         // Inserting at index 5 shifts the original reverb from index 12 to 13. That gives 15
         // entries, with reverb in slots 6 and 14.
         QJsonArray chain = defaultDocument().value("presets").toArray().at(11).toObject().value("chain").toArray();
         chain.insert(5, "reverb");
         return withChain(chain);
     },
     "preset 12, chain: expected a list of 14 modules, 15 given: \"reverb\" is given 2 times (slots 6, 14)"},
    {"input not first",
     [] {
         // Swaps the first two entries; the first-slot rule fails and the message names what
         // stands there.
         QJsonArray chain = defaultDocument().value("presets").toArray().at(11).toObject().value("chain").toArray();
         chain.replace(0, "sub");
         chain.replace(1, "input");
         return withChain(chain);
     },
     "preset 12, chain: the input must come first, not \"sub\""},
    {"limiter not last",
     [] {
         // Puts limiter in the next-to-last slot and reverb in the last.
         QJsonArray chain = defaultDocument().value("presets").toArray().at(11).toObject().value("chain").toArray();
         chain.replace(13, "reverb");
         chain.replace(12, "limiter");
         return withChain(chain);
     },
     "preset 12, chain: the limiter must come last, not \"reverb\""},
    {"a foreign chain of ids",
     [] {
         // A number instead of a name makes the chain be read as ids. The message states the rule,
         // for example that the default ids 10, 4, 5, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9 of slots 1
         // to 13 sum to 104.
         QJsonArray chain = defaultDocument().value("presets").toArray().at(11).toObject().value("chain").toArray();
         chain.replace(3, 1);
         return withChain(chain);
     },
     "preset 12, chain: not a valid chain: the input first, the twelve modules after it each once (the ids of "
     "slots 1 to 13 add up to 104), a module in slot 14"},
};

// Stateless fixture for the refused-document cases.
class DocumentRefused : public ::testing::TestWithParam<BadDocument> {};

TEST_P(DocumentRefused, OneMessageNamingThePlace)
{
    const BadDocument& c = GetParam();
    // Starts with known contents, so the test can see that a refused import leaves its output
    // alone.
    QByteArray file("untouched");
    QString error;
    // EXPECT, so the message and untouched-output checks still run when the import unexpectedly
    // succeeds.
    EXPECT_FALSE(importPresetDocument(c.doc(), PresetFileKind::AllPresets, file, error));
    EXPECT_EQ(error.toStdString(), c.message);
    EXPECT_EQ(file, QByteArray("untouched"));
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentRefused, ::testing::ValuesIn(badDocuments));

TEST(DocumentExport, KnobsInUnitsAndBitsNoKnobOwns)
{
    PresetMemory m = samples::startUp();
    m.presets[0].setName("News");
    // The editor step from position 34, combined with the on bit, in compressor word 7.
    m.presets[0].setModuleWord(7, 0x10000000u | editors::compDef().moved(0, 0x00000A00, 34));  // 4.0 : 1, on
    m.presets[0].setModuleWord(9, 0x00000040u);  // phase: a bit no knob owns
    // Clears the five-bit field at bit 21 of that word and writes 19 there. Code 19 is the
    // bandwidth code whose text, 0.5, is shared with 20.
    m.presets[0].setModuleWord(2, (0x014003E8u & ~(0x1Fu << 21)) | (19u << 21));  // eq2 bandwidth code 19
    // Done after every edit and before encoding, as the samples do.
    UpdateChecksums(m);
    const QJsonObject root = QJsonDocument::fromJson(exportPresetDocument(encodeAllPresets(m), PresetFileKind::AllPresets)).object();
    EXPECT_EQ(root.value("format").toString(), "qor-presets");
    EXPECT_EQ(root.value("version").toInt(), 2);
    EXPECT_EQ(root.value("kind").toString(), "qor");
    const QJsonObject p = root.value("presets").toArray().at(0).toObject();
    // number counts from 1, while the array index counts from 0.
    EXPECT_EQ(p.value("number").toInt(), 1);
    EXPECT_EQ(p.value("name").toString(), "News");
    EXPECT_EQ(p.value("chain").toArray().at(0).toString(), "input");
    const QJsonObject modules = p.value("modules").toObject();
    const QJsonObject comp = modules.value("compressor").toObject();
    EXPECT_TRUE(comp.value("on").toBool());
    EXPECT_EQ(comp.value("ratio"), QJsonValue("4.0 : 1"));
    // Plain texts here, unlike the padded texts of the first version.
    EXPECT_EQ(comp.value("threshold"), QJsonValue("0 dB"));  // unpadded
    // The key is written only when a module's word has bits outside its knobs.
    EXPECT_FALSE(comp.contains("other_bits"));
    EXPECT_EQ(modules.value("phase").toObject().value("other_bits").toString(), "0x00000040");
    EXPECT_EQ(modules.value("input").toObject().value("source"), QJsonValue("mic 1"));
    // Codes 19 and 20 both show 0.5: only there the raw value is written beside the text.
    EXPECT_EQ(modules.value("eq2").toObject().value("bandwidth"), QJsonValue(QJsonObject{{"text", "0.5"}, {"raw", 19}}));
    // eq1 keeps a text that no other code shares, so it is written as a plain string with no raw
    // value beside it.
    EXPECT_EQ(modules.value("eq1").toObject().value("bandwidth"), QJsonValue("1.0"));
}

TEST(DocumentExport, ReadingOrder)
{
    // format and kind head the document; each preset opens with its number and name, its
    // modules follow its own chain, each module's knobs its editor.
    PresetMemory m = samples::startUp();
    // The chain is copied out, moved in place, and written back slot by slot.
    uint8_t chain[14];
    for (int j = 0; j < 14; ++j) chain[j] = m.presets[0].chain(j);
    // Moves index 10 (the compressor in the default chain) to index 1.
    moveChainSlot(chain, 14, 10, 1);  // the compressor to slot 2
    for (int j = 0; j < 14; ++j) m.presets[0].setChain(j, chain[j]);
    UpdateChecksums(m);
    const QString doc = QString::fromUtf8(exportPresetDocument(encodeAllPresets(m), PresetFileKind::AllPresets));
    // Compares where each string first occurs in the exported text.
    auto before = [&](const char* x, const char* y) { return doc.indexOf(QLatin1String(x)) < doc.indexOf(QLatin1String(y)); };
    // Fixes the exact head: two-space indentation, with kind directly after format.
    EXPECT_TRUE(doc.startsWith("{\n  \"format\": \"qor-presets\",\n  \"kind\": \"qor\",\n"));
    EXPECT_TRUE(before("\"number\": 1,", "\"name\": \"default\""));
    EXPECT_TRUE(before("\"name\": \"default\"", "\"chain\""));
    // Input before compressor, and compressor before sub, shows that modules are written in the
    // preset's own moved chain. It also checks that phantom is input's first knob.
    EXPECT_TRUE(before("\"input\": {\"phantom\"", "\"compressor\": {"));
    EXPECT_TRUE(before("\"compressor\": {", "\"sub\": {"));
    // One module sits on one line, its knobs in editor order and every value as text.
    EXPECT_TRUE(doc.contains("\"compressor\": {\"on\": false, \"ratio\": \"1.0 : 1\", \"threshold\": \"0 dB\", \"gain\": \"0 dB\", "
                             "\"attack\": \"0\", \"release\": \"0\"}"));
    EXPECT_TRUE(doc.contains("\"reverb\": {\"on\": false, \"decay\": \"100 %\", \"damping\": \"0 %\", \"level\": \"0 %\", \"tone\": \"10\"}"));
}

// ---- spellings people write ----

struct Spelt {
    const char* module;
    const char* knob;
    QJsonValue given;
    // For example, ratio "4:1" stores 40 and expander "1:2" stores -20.
    int value;  // the field value it stores
};

// The spellings vary spacing, case, sign, an omitted or attached unit, JSON numbers, and booleans.
const Spelt spellings[] = {
    {"compressor", "ratio", "4:1", 40},          {"compressor", "ratio", "4 : 1", 40},
    {"compressor", "ratio", "4.0 : 1", 40},      {"compressor", "ratio", " 4.0  :  1 ", 40},
    {"compressor", "gain", "+3 dB", 3},          {"compressor", "gain", "3dB", 3},
    {"compressor", "gain", "  3 dB", 3},         {"compressor", "gain", "3", 3},
    {"compressor", "gain", 3, 3},                {"compressor", "threshold", "-20dB", -20},
    {"compressor", "threshold", "-20 DB", -20},  {"expander", "ratio", "1:2", -20},
    {"de_esser", "ratio", "2.1:1", 11},          {"de_esser", "ratio", "2.1 :1", 11},
    {"eq1", "frequency", "1000hz", 1000},        {"eq1", "frequency", "20000 Hz", 20000},
    {"eq1", "type", "High Shelf", 2},            {"input", "source", "MIC 2", 1},
    {"input", "gain", "18 dB", 3},               {"input", "level", "-5 dB", -500},
    {"agc", "speed", "0.8 dB/s", 8},             {"reverb", "decay", "60%", 60},
    {"limiter", "release", "+10 dB/s", 10},      {"delay", "time", "12ms", 120},
    {"compressor", "on", "on", 1},               {"compressor", "on", true, 1},
};

TEST(DocumentImport, TolerantSpellings)
{
    for (const Spelt& c : spellings) {
        // Each case edits a fresh default document, so one spelling never carries over into the
        // next.
        const QByteArray doc = edited([&](QJsonObject& p) { setKnob(p, c.module, c.knob, c.given); });
        QByteArray file;
        QString error;
        ASSERT_TRUE(importPresetDocument(doc, PresetFileKind::AllPresets, file, error))
            << c.module << " " << c.knob << ": " << error.toStdString();
        const PresetRecord r = recordAt(file, AreaHeader::Size + DisplayToRecord(11) * PresetRecord::Size);
        const Module* m = moduleByKey(c.module);
        // Decodes the knob's field from the module word stored for preset 12. The input is printed
        // inside a compact array, because a single QJsonValue cannot form a document.
        EXPECT_EQ(m->knob(c.knob)->value(moduleWordOf(r, *m)), c.value)
            << c.module << " " << c.knob << " " << QJsonDocument(QJsonArray{c.given}).toJson(QJsonDocument::Compact).toStdString();
    }
}

TEST(DocumentImport, TextWinsOverARawThatDisagreesWithANote)
{
    // Raw 10 shows "1.0 : 1", which disagrees with the given text.
    const QByteArray doc = edited([](QJsonObject& p) { setKnob(p, "compressor", "ratio", QJsonObject{{"raw", 10}, {"text", "6.0 : 1"}}); });
    QByteArray file;
    QString error;
    // The optional out-list collects remarks that do not refuse the document.
    QStringList notes;
    ASSERT_TRUE(importPresetDocument(doc, PresetFileKind::AllPresets, file, error, &notes)) << error.toStdString();
    const PresetRecord r = recordAt(file, AreaHeader::Size + DisplayToRecord(11) * PresetRecord::Size);
    // This is the word that the text alone gives.
    EXPECT_EQ(r.moduleWord(7), 0x00003C00u);
    EXPECT_EQ(notes.join('\n').toStdString(),
              "preset 12, compressor, ratio: text \"6.0 : 1\" taken, raw 10 (\"1.0 : 1\") left out");
    // A text that names no value leaves the raw value standing only where it shows that way.
    const QByteArray dashes = edited([](QJsonObject& p) {
        // Under a low shelf the "---" text agrees with what raw 7 shows, so the raw value stands
        // and no note is written.
        setKnob(p, "eq1", "type", "low shelf");
        setKnob(p, "eq1", "bandwidth", QJsonObject{{"raw", 7}, {"text", "---"}});
    });
    // Cleared so that the check below sees only the second import's notes.
    notes.clear();
    ASSERT_TRUE(importPresetDocument(dashes, PresetFileKind::AllPresets, file, error, &notes)) << error.toStdString();
    EXPECT_TRUE(notes.isEmpty());
}

// ---- merging a part into a file ----

TEST(DocumentMerge, PresetsGivenReplaceThoseOfTheFileByNumber)
{
    const PresetMemory baseImage = samples::randomImage(7);
    const QByteArray base = encodeAllPresets(baseImage);
    // A part holding only preset 3, with every module given in editor units.
    const QByteArray doc = R"({"format": "qor-presets", "kind": "qor", "version": 2, "presets": [
        {"number": 3, "name": "Morning", "chain": ["input", "sub", "phase", "de_esser", "eq1", "eq2", "eq3", "eq4",
            "expander", "agc", "compressor", "delay", "reverb", "limiter"],
         "modules": {"input": {"phantom": true, "gain": "18 dB", "level": "0 dB", "source": "mic 2"},
            "sub": {"on": true, "frequency": "81 Hz"}, "phase": {"on": false},
            "de_esser": {"on": false, "threshold": "1.0", "ratio": "1:1", "frequency": "50"},
            "eq1": {"on": false, "gain": "0 dB", "frequency": "1000 Hz", "bandwidth": "1.0", "type": "bell"},
            "eq2": {"on": false, "gain": "0 dB", "frequency": "1000 Hz", "bandwidth": "1.0", "type": "bell"},
            "eq3": {"on": false, "gain": "0 dB", "frequency": "1000 Hz", "bandwidth": "1.0", "type": "bell"},
            "eq4": {"on": false, "gain": "0 dB", "frequency": "1000 Hz", "bandwidth": "1.0", "type": "bell"},
            "expander": {"on": false, "ratio": "1:1", "threshold": "0 dB", "range": "0 dB", "attack": 0, "release": 0},
            "agc": {"on": false, "level": "0 dB", "threshold": "-40 dB", "speed": "0.5 dB/s", "range": "6 dB"},
            "compressor": {"on": true, "ratio": "4:1", "threshold": "-20 dB", "gain": "+6 dB", "attack": 3, "release": 4},
            "delay": {"on": false, "time": "0 ms"},
            "reverb": {"on": false, "decay": "100 %", "damping": "0 %", "level": "0 %", "tone": "10"},
            "limiter": {"on": true, "threshold": "0 dB", "release": "6 dB/s"}}}]})";
    QByteArray file;
    QString error;
    // base is read and left as is; the merged file is written to file.
    ASSERT_TRUE(mergePresetDocument(doc, PresetFileKind::AllPresets, base, file, error)) << error.toStdString();
    ASSERT_TRUE(presetFileFindings(file, PresetFileKind::AllPresets).isEmpty());
    // The last four header bytes are left out of the comparison.
    EXPECT_EQ(file.left(AreaHeader::Size - 4), base.left(AreaHeader::Size - 4));  // the header's date stays
    // Checks every preset: number 3 (index 2) must carry the edit, and every other record must
    // equal the base's.
    for (int n = 0; n < InternalPresets; ++n) {
        const int at = AreaHeader::Size + DisplayToRecord(n) * PresetRecord::Size;
        const PresetRecord was = recordAt(base, at), now = recordAt(file, at);
        if (n == 2) {
            EXPECT_EQ(now.name(), "Morning");
            // The "4:1" given is stored and shown as 4.0 : 1.
            EXPECT_EQ(moduleByKey("compressor")->knob("ratio")->text(now.moduleWord(7)), "4.0 : 1");
        } else {
            EXPECT_EQ(now, was) << "preset " << n + 1;
        }
    }
}

TEST(DocumentMerge, CardKeepsHolderOtherHalvesAndPresetsNotGiven)
{
    const QByteArray base = encodeCardPresets(samples::cardWithEmptySlot());
    QJsonObject root = QJsonDocument::fromJson(exportPresetDocument(base, PresetFileKind::CardPresets)).object();
    // Index 1 is slot B, the slot cleared in the sample. Its unused_half is removed so that the
    // merge has to keep the file's own.
    QJsonObject b = root.value("presets").toArray().at(1).toObject();
    b.insert("name", "Guest");
    b.remove("unused_half");
    // A part document that holds one preset and no holder.
    const QJsonObject part{{"format", "qor-presets"}, {"kind", "qsm"}, {"version", 2}, {"presets", QJsonArray{b}}};
    QByteArray file;
    QString error;
    ASSERT_TRUE(mergePresetDocument(QJsonDocument(part).toJson(), PresetFileKind::CardPresets, base, file, error))
        << error.toStdString();
    ASSERT_TRUE(presetFileFindings(file, PresetFileKind::CardPresets).isEmpty());
    // Slot B's record begins two record sizes after the holder name.
    const int recordB = AreaHeader::Size + HolderNameBytes + 2 * PresetRecord::Size;
    // Every byte outside header bytes 12 to the header's end and outside slot B's record must
    // match the base. That covers the holder, the other halves, and the presets not given.
    for (int i = 0; i < base.size(); ++i) {
        const bool headerCrc = i >= 12 && i < AreaHeader::Size;
        const bool presetB = i >= recordB && i < recordB + PresetRecord::Size;
        if (!headerCrc && !presetB) {
            // ASSERT stops at the first differing byte instead of reporting every one.
            ASSERT_EQ(file[i], base[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(recordAt(file, recordB).name(), "Guest");

    // A holder tail without the holder it follows cannot be placed.
    QJsonObject tailOnly = part;
    // A holder tail of 62 zero characters with no holder, added to an otherwise valid part.
    tailOnly.insert("holder_tail", QString(62, '0'));
    EXPECT_FALSE(mergePresetDocument(QJsonDocument(tailOnly).toJson(), PresetFileKind::CardPresets, base, file, error));
    EXPECT_EQ(error.toStdString(), "holder_tail: given without \"holder\"");
}

// ---- documents of the first version ----

QByteArray readData(const char* name)
{
    // The path is built from the build's source directory. A file that cannot be opened gives an
    // empty array.
    QFile f(QStringLiteral(QOR_TEST_SOURCE_DIR "/tests/modules/data/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DocumentVersion1, StoredDocumentGivesItsFileByteForByte)
{
    // Written by the first export (keys sorted, padded texts, the earlier knob names:
    // reverb mix/size/damping/predelay, de-esser frequency/threshold, expander gain).
    const QByteArray doc = readData("card-version1.json"), stored = readData("card-version1.qsm");
    // The 816-byte check stops the test early when the data file is missing or wrong.
    ASSERT_EQ(stored.size(), 816);
    QByteArray file;
    QString error;
    ASSERT_TRUE(importPresetDocument(doc, PresetFileKind::CardPresets, file, error)) << error.toStdString();
    EXPECT_EQ(file.toHex().toStdString(), stored.toHex().toStdString());
    // The knobs under their names of today; and today's document gives the file back too.
    const PresetRecord a = recordAt(file, AreaHeader::Size + HolderNameBytes);
    // Version 1 names were read into today's knobs.
    EXPECT_EQ(moduleByKey("reverb")->knob("decay")->value(a.moduleWord(11)), 60);
    EXPECT_EQ(moduleByKey("reverb")->knob("damping")->value(a.moduleWord(11)), 37);
    EXPECT_EQ(moduleByKey("reverb")->knob("level")->value(a.moduleWord(11)), 81);
    EXPECT_EQ(moduleByKey("reverb")->knob("tone")->value(a.moduleWord(11)), 3);
    EXPECT_EQ(moduleByKey("de_esser")->knob("threshold")->value(a.moduleWord(8)), 9);
    EXPECT_EQ(moduleByKey("de_esser")->knob("frequency")->value(a.moduleWord(8)), 23);
    EXPECT_EQ(moduleByKey("expander")->knob("range")->value(a.moduleWord(6)), 4);
    QByteArray again;
    // Today's export of the imported file must also import back to the stored bytes.
    ASSERT_TRUE(importPresetDocument(exportPresetDocument(file, PresetFileKind::CardPresets), PresetFileKind::CardPresets, again, error));
    EXPECT_EQ(again, stored);
}

} // namespace
