// Preset files as JSON documents: every file the programs write comes back byte for
// byte, and hand-edited documents give the words the editors would store, or one
// message naming the place.
#include "SampleFiles.h"

#include "modules/PresetDocument.h"
#include "modules/PresetFileView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace qor;
using namespace qor::modules;

namespace {

struct FileCase {
    const char* what;
    PresetFileKind kind;
    std::function<QByteArray()> file;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.what; }

QByteArray single(const PresetRecord& r)
{
    PresetRecord c = r;
    c.updateCrc();
    return encodeSinglePreset(c);
}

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

class DocumentRoundTrip : public ::testing::TestWithParam<FileCase> {};

TEST_P(DocumentRoundTrip, ExportThenImportIsByteExact)
{
    const FileCase& c = GetParam();
    const QByteArray file = c.file();
    ASSERT_TRUE(presetFileFindings(file, c.kind).isEmpty());
    const QByteArray doc = exportPresetDocument(file, c.kind);
    QByteArray back;
    QString error;
    ASSERT_TRUE(importPresetDocument(doc, c.kind, back, error)) << error.toStdString();
    EXPECT_EQ(back.toHex().toStdString(), file.toHex().toStdString());
    // Stable text: the document of the file it gave is the same document.
    EXPECT_EQ(exportPresetDocument(back, c.kind), doc);
}

INSTANTIATE_TEST_SUITE_P(Files, DocumentRoundTrip, ::testing::ValuesIn(files));

// ---- hand-edited documents ----

QJsonObject defaultDocument()
{
    return QJsonDocument::fromJson(exportPresetDocument(encodeAllPresets(samples::startUp()), PresetFileKind::AllPresets))
        .object();
}

// Applies edit to preset 12 of the default document.
QByteArray edited(const std::function<void(QJsonObject& preset)>& edit)
{
    QJsonObject root = defaultDocument();
    QJsonArray presets = root.value("presets").toArray();
    QJsonObject p = presets.at(11).toObject();
    edit(p);
    presets.replace(11, p);
    root.insert("presets", presets);
    return QJsonDocument(root).toJson();
}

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
    const PresetRecord r = recordAt(file, AreaHeader::Size + DisplayToRecord(11) * PresetRecord::Size);
    const editors::EditorDef& comp = editors::compDef();
    EXPECT_EQ(r.moduleWord(7), comp.moved(0, 0x00000A00, 56));
    EXPECT_EQ(r.moduleWord(7), 0x00003C00u);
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
            if (k.type != KnobType::Pot) continue;
            for (int p = editors::PotMin; p <= editors::PotMax; ++p) {
                const int v = k.pot->move(p);
                for (const std::string& text : {k.valueText(v), k.pot->display >= 0 ? k.pot->text(v) : k.valueText(v)}) {
                    int found = -1;
                    ASSERT_TRUE(k.valueFromText(text, found)) << m.key() << " " << k.key << " " << text;
                    EXPECT_EQ(k.valueText(found), k.valueText(v)) << m.key() << " " << k.key << " position " << p;
                    int first = editors::PotMin;
                    while (k.valueText(k.pot->move(first)) != k.valueText(v)) ++first;
                    EXPECT_EQ(found, k.pot->move(first)) << m.key() << " " << k.key << " position " << p;
                }
            }
        }
}

struct BadDocument {
    const char* what;
    std::function<QByteArray()> doc;
    const char* message;  // the whole message
};
void PrintTo(const BadDocument& c, std::ostream* os) { *os << c.what; }

const BadDocument badDocuments[] = {
    {"unknown text",
     [] { return edited([](QJsonObject& p) { setKnob(p, "compressor", "ratio", QJsonObject{{"text", "6.05 : 1"}}); }); },
     "preset 12, compressor, ratio: unknown text \"6.05 : 1\" (allowed: 1.0 : 1 to 10.0 : 1)"},
    {"missing module",
     [] {
         return edited([](QJsonObject& p) {
             QJsonObject modules = p.value("modules").toObject();
             modules.remove("reverb");
             p.insert("modules", modules);
         });
     },
     "preset 12, reverb: missing"},
    {"chain that is no chain",
     [] {
         return edited([](QJsonObject& p) {
             QJsonArray chain = p.value("chain").toArray();
             chain.replace(3, "compressor");  // twice, and the de-esser gone: the ids no longer add up
             p.insert("chain", chain);
         });
     },
     "preset 12, chain: not a valid chain: the input first, the twelve modules after it each once (the ids of "
     "slots 1 to 13 add up to 104), a module in slot 14"},
    {"name over 18 characters", [] { return edited([](QJsonObject& p) { p.insert("name", "Nineteen characters"); }); },
     "preset 12, name: longer than 18 characters"},
    {"malformed JSON", [] { return QByteArray("{\n  \"format\": \"qor-presets\",\n  \"version\": 1\n  \"kind\": \"qor\"\n}"); },
     "line 4, column 4: unterminated object"},
    {"raw out of its field",
     [] { return edited([](QJsonObject& p) { setKnob(p, "compressor", "ratio", QJsonObject{{"raw", 256}}); }); },
     "preset 12, compressor, ratio, raw: expected a whole number from 0 to 255"},
    {"text and raw that disagree",
     [] {
         return edited([](QJsonObject& p) { setKnob(p, "compressor", "ratio", QJsonObject{{"raw", 10}, {"text", "6.0 : 1"}}); });
     },
     "preset 12, compressor, ratio: text \"6.0 : 1\" does not match raw 10 (\"1.0 : 1\"); give one of them"},
    {"other bits over a knob",
     [] { return edited([](QJsonObject& p) { setKnob(p, "limiter", "other_bits", "0x00000001"); }); },
     "preset 12, limiter, other_bits: 0x00000001 overlaps the knobs' bits 0x1000FFFF"},
    {"misspelt knob",
     [] { return edited([](QJsonObject& p) { setKnob(p, "compressor", "ratoi", QJsonObject{{"raw", 10}}); }); },
     "preset 12, compressor: unknown key \"ratoi\""},
    {"document of another kind",
     [] {
         QJsonObject root = defaultDocument();
         root.insert("kind", "qsp");
         return QJsonDocument(root).toJson();
     },
     "kind: the document holds a .qsp file, not a .qor file"},
};

class DocumentRefused : public ::testing::TestWithParam<BadDocument> {};

TEST_P(DocumentRefused, OneMessageNamingThePlace)
{
    const BadDocument& c = GetParam();
    QByteArray file("untouched");
    QString error;
    EXPECT_FALSE(importPresetDocument(c.doc(), PresetFileKind::AllPresets, file, error));
    EXPECT_EQ(error.toStdString(), c.message);
    EXPECT_EQ(file, QByteArray("untouched"));
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentRefused, ::testing::ValuesIn(badDocuments));

TEST(DocumentExport, KnobsInUnitsAndBitsNoKnobOwns)
{
    PresetMemory m = samples::startUp();
    m.presets[0].setName("News");
    m.presets[0].setModuleWord(7, 0x10000000u | editors::compDef().moved(0, 0x00000A00, 34));  // 4.0 : 1, on
    m.presets[0].setModuleWord(9, 0x00000040u);  // phase: a bit no knob owns
    UpdateChecksums(m);
    const QJsonObject root = QJsonDocument::fromJson(exportPresetDocument(encodeAllPresets(m), PresetFileKind::AllPresets)).object();
    EXPECT_EQ(root.value("format").toString(), "qor-presets");
    EXPECT_EQ(root.value("version").toInt(), 1);
    EXPECT_EQ(root.value("kind").toString(), "qor");
    const QJsonObject p = root.value("presets").toArray().at(0).toObject();
    EXPECT_EQ(p.value("number").toInt(), 1);
    EXPECT_EQ(p.value("name").toString(), "News");
    EXPECT_EQ(p.value("chain").toArray().at(0).toString(), "input");
    const QJsonObject comp = p.value("modules").toObject().value("compressor").toObject();
    EXPECT_TRUE(comp.value("on").toBool());
    EXPECT_EQ(comp.value("ratio").toObject().value("text").toString(), "4.0 : 1");
    EXPECT_EQ(comp.value("ratio").toObject().value("raw").toInt(), 40);
    EXPECT_EQ(comp.value("threshold").toObject().value("raw").toInt(), 0);
    EXPECT_EQ(p.value("modules").toObject().value("phase").toObject().value("other_bits").toString(), "0x00000040");
    EXPECT_EQ(p.value("input").toObject().value("source").toObject().value("text").toString(), "mic 1");
}

} // namespace
