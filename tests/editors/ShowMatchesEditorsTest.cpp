// qorctl show against the editors themselves: every knob's text that show prints is
// the text the module's editor window displays when opened on the same preset.
#include "TinySkin.h"

#include "modules/ModuleKinds.h"
#include "presets/PresetFiles.h"
#include "remote/editors/EditorForm.h"
#include "remote/editors/Eq.h"
#include "remote/editors/ModuleEditors.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

using namespace qor::editors;

namespace {

// module key -> knob key -> text, from the module lines of `qorctl show`
// ("  compressor on: ratio 4.0 : 1 | threshold -20 dB | ...").
std::map<std::string, std::map<std::string, std::string>> shownKnobs(const QString& out)
{
    // Maps each module key to its knob texts; a module line seen twice adds into the same inner
    // map, with later texts replacing earlier ones.
    std::map<std::string, std::map<std::string, std::string>> knobs;
    for (const QString& line : out.split('\n')) {
        // Module lines are indented two spaces; the chain line shares that indent but lists no
        // knobs.
        if (!line.startsWith("  ") || line.startsWith("  chain:")) continue;
        const int colon = line.indexOf(": ");
        // The head is the text between the indent and the first ": ", e.g. "compressor on" gives
        // key "compressor" and switch "on"; with no colon the negative length makes mid take the
        // rest of the line.
        const QStringList head = line.mid(2, colon - 2).split(' ');
        auto& module = knobs[head[0].toStdString()];
        if (head.size() > 1) module["on"] = head[1].toStdString();
        if (colon < 0) continue;
        // Knobs are split on " | " and keyed by their first word, so "ratio 4.0 : 1" stores "4.0 :
        // 1" under "ratio"; the colon inside it is not the first ": " of the line.
        for (const QString& knob : line.mid(colon + 2).split(" | ")) {
            const int space = knob.indexOf(' ');
            module[knob.left(space).toStdString()] = knob.mid(space + 1).toStdString();
        }
    }
    return knobs;
}

void expectShowMatchesEditors(const qor::PresetRecord& record)
{
    TinySkin skin;
    // The copy gets a fresh checksum before it is written.
    qor::PresetRecord stored = record;
    stored.updateCrc();
    const QString file = skin.dir.filePath("one.qsp");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qor::encodeSinglePreset(stored));
    }
    QProcess p;
    p.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", {"show", file});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    auto shown = shownKnobs(QString::fromUtf8(p.readAllStandardOutput()));

    EditorHost host;
    ASSERT_TRUE(loadKnobStrip(skin.iniPath(), host));
    // Editors work on this copy so that the final comparison can prove opening them left the
    // record untouched.
    qor::PresetRecord edited = stored;
    TModuleEditors editors(skin.iniPath(), host, [&] { return &edited; }, [] { return 1; });
    ASSERT_TRUE(editors.skinOk());
    for (int kind : qor::ModuleKindOrder) {
        TEditorForm* form = editors.editorFor(kind);
        const char* key = qor::moduleKindInfo(kind)->key;
        // Every module kind must be printed by show, even one without an editor.
        ASSERT_TRUE(shown.count(key)) << key;
        if (!form) continue;  // phase: switched in the main window only
        // Kinds 11 to 14 share the single equaliser editor, which must be told its band before
        // binding.
        if (kind >= 11 && kind <= 14) editors.eq->setBand(kind);
        form->bind(&edited, 1);
        form->show();
        for (size_t i = 0; i < form->def().pots.size(); ++i) {
            const PotDef& pot = form->def().pots[i];
            // A pot with a negative display index has no text field to compare.
            if (pot.display < 0) continue;
            EXPECT_EQ(shown[key][pot.key], form->displayTexts[size_t(pot.display)].toStdString()) << key << " " << pot.key;
        }
        if (form->onOffSwitch) {
            // The printed switch must match the OnBit of the word the editor is bound to.
            EXPECT_EQ(shown[key]["on"], (form->word() & OnBit) ? "on" : "off") << key;
        }
        form->hide();
    }
    EXPECT_EQ(edited, stored);  // opening an editor changes nothing
}

TEST(ShowMatchesEditors, DefaultPreset)
{
    qor::PresetRecord r;
    qor::ResetPreset(r);
    expectShowMatchesEditors(r);
}

TEST(ShowMatchesEditors, ShelfDigitalSourceAndSwitchedOn)
{
    qor::PresetRecord r;
    qor::ResetPreset(r);
    r.setModuleWord(2, EqTypeField.put(r.moduleWord(2), EqHighShelf) | OnBit);  // bandwidth shows dashes
    r.setInputWord(InputSourceField.put(r.inputWord(), 2));                     // gain shows dashes
    r.setModuleWord(7, compDef().moved(0, r.moduleWord(7) | OnBit, 34));       // 4.0 : 1
    r.setModuleWord(8, deesDef().moved(1, r.moduleWord(8), 50));                // shown with its opening text
    expectShowMatchesEditors(r);
}

} // namespace
