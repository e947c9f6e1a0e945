// One name per knob: the key a document writes, the label qorctl show and diff print,
// the caption the skin draws over the knob, and the name the tables of docs/presets.md
// and the user guide give it are one word.
#include "SampleFiles.h"

#include "EditorArt.h"
#include "modules/PresetDocument.h"
#include "modules/PresetText.h"
#include "modules/UnitDiff.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qor;
using namespace qor::modules;

namespace {

QString sourceText(const char* path)
{
    QFile f(QStringLiteral(QOR_TEST_SOURCE_DIR "/") + QLatin1String(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The skin's caption of a knob: over its pot, or over its button group / button.
QString skinCaption(const Module& m, const Knob& k)
{
    for (const mkskin::EditorArt& e : mkskin::editorArts()) {
        if (e.section != QLatin1String(m.editor->section)) continue;
        if (k.type == KnobType::Pot) {
            const size_t pot = size_t(k.pot - m.editor->pots.data());
            return pot < e.knobs.size() ? e.knobs[pot].label : QString();
        }
        // A button group's or the phantom button's caption stands above it.
        for (const auto& [text, y] : e.captions)
            if (text == mkskin::caption(k.caption)) return text;
        return QString();
    }
    return QString();
}

// The labels `show` prints for a module line: "compressor on: ratio 4.0 : 1 | ..." -> ratio, ...
QStringList shownLabels(const Module& m, uint32_t word)
{
    const QString line = moduleLine(m, word);
    QStringList labels;
    const int colon = line.indexOf(QStringLiteral(": "));
    if (colon < 0) return labels;
    for (const QString& item : line.mid(colon + 2).split(QStringLiteral(" | "))) labels << item.section(' ', 0, 0);
    return labels;
}

TEST(KnobNames, OneNameInEveryView)
{
    PresetRecord r;
    ResetPreset(r);
    const QJsonObject doc = QJsonDocument::fromJson(exportPresetDocument(
                                                        [&] {
                                                            PresetRecord c = r;
                                                            c.updateCrc();
                                                            return encodeSinglePreset(c);
                                                        }(),
                                                        PresetFileKind::SinglePreset))
                                .object();
    const QJsonObject modules = doc.value("presets").toArray().at(0).toObject().value("modules").toObject();
    const QString table = sourceText("docs/presets.md");
    const QString guide = sourceText("docs/manual/guide.html");
    ASSERT_FALSE(table.isEmpty());
    ASSERT_FALSE(guide.isEmpty());
    for (const Module& m : allModules()) {
        if (!m.editor) continue;  // phase: its switch only
        const uint32_t word = moduleWordOf(r, m);
        const QJsonObject written = modules.value(QLatin1String(m.key())).toObject();
        const QStringList shown = shownLabels(m, word);
        // The module's row of the table in docs/presets.md.
        const QRegularExpression rowRe(QStringLiteral("^\\| `%1`[^\\n]*$").arg(m.kind >= 11 && m.kind <= 14 ? QStringLiteral("eq1`..`eq4")
                                                                                                                 : QLatin1String(m.key())),
                                       QRegularExpression::MultilineOption);
        const QString row = rowRe.match(table).captured(0);
        EXPECT_FALSE(row.isEmpty()) << m.key() << ": no row in docs/presets.md";
        for (const Knob& k : m.knobs) {
            const QString key = QLatin1String(k.key);
            const bool onSwitch = k.type == KnobType::Switch && key == QLatin1String("on");
            SCOPED_TRACE(std::string(m.key()) + " " + k.key);
            EXPECT_TRUE(written.contains(key)) << "document key";
            // The diff of a change of this knob alone.
            PresetRecord changed = r;
            const uint32_t other = k.type == KnobType::Pot ? k.field.put(word, k.pot->move(k.pot->show(k.value(word)) >= 50 ? 0 : 100))
                                   : k.type == KnobType::Choice ? k.field.put(word, k.choice->names.back().first == k.value(word)
                                                                                        ? k.choice->names.front().first
                                                                                        : k.choice->names.back().first)
                                                                : word ^ k.field.mask();
            if (m.word() == editors::InputWordIndex) changed.setInputWord(other);
            else changed.setModuleWord(m.word(), other);
            const QStringList diff = recordUnitDifferences(r, changed);
            ASSERT_EQ(diff.size(), 1);
            EXPECT_EQ(diff[0].section(' ', 1, 1), onSwitch ? QStringLiteral("off") : key) << "diff label: " << diff[0].toStdString();
            if (onSwitch) continue;  // drawn as the switch itself, without a caption
            if (k.type != KnobType::Switch) {
                EXPECT_TRUE(shown.contains(key)) << "show label";
            }
            const QString caption = QString(key).replace('_', ' ').toUpper();
            EXPECT_EQ(skinCaption(m, k), caption) << "skin caption";
            EXPECT_EQ(QString::fromLatin1(k.caption).toUpper(), caption) << "the library's caption";
            EXPECT_TRUE(row.contains(QStringLiteral("`%1`: %2").arg(key, QLatin1String(k.caption)))) << "docs/presets.md";
            EXPECT_TRUE(guide.contains(QStringLiteral("<td>%1</td>").arg(caption)) ||
                        guide.contains(QStringLiteral("<td>%1:").arg(caption)) ||
                        guide.contains(QStringLiteral("<td>%1 /").arg(caption)) ||
                        guide.contains(QStringLiteral("/ %1</td>").arg(caption)))
                << "user guide";
        }
    }
}

} // namespace
