// Differences of two preset files in the editors' units.
#include "SampleFiles.h"

#include "modules/PresetFileView.h"
#include "modules/UnitDiff.h"
#include "presets/PresetMemory.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qor;
using namespace qor::modules;

namespace {

PresetMemory base()
{
    PresetMemory m = samples::startUp();
    m.presets[size_t(DisplayToRecord(11))].setName("News");
    m.presets[size_t(DisplayToRecord(11))].setModuleWord(7, editors::compDef().moved(0, 0x00000A00, 34));  // 4.0 : 1
    m.presets[size_t(DisplayToRecord(2))].setName("PRESET 3");
    m.internalHeader.setDate(2026u << 16 | 12u << 8 | 1u);
    UpdateChecksums(m);
    return m;
}

struct DiffCase {
    const char* what;
    std::function<void(PresetMemory&)> change;
    QStringList lines;
};
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.what; }

PresetRecord& preset(PresetMemory& m, int number) { return m.presets[size_t(DisplayToRecord(number - 1))]; }

const DiffCase diffCases[] = {
    {"equal files", [](PresetMemory&) {}, {}},
    {"changed knob", [](PresetMemory& m) { preset(m, 12).setModuleWord(7, editors::compDef().moved(0, 0x00000A00, 56)); },
     {"12 \"News\": compressor ratio 4.0 : 1 -> 6.0 : 1"}},
    {"moved module",
     [](PresetMemory& m) {
         // Default chain: input sub phase de_esser eq1 eq2 eq3 eq4 expander ...; the expander to slot 4.
         uint8_t chain[14];
         for (int j = 0; j < 14; ++j) chain[j] = preset(m, 12).chain(j);
         moveChainSlot(chain, 14, 8, 3);
         for (int j = 0; j < 14; ++j) preset(m, 12).setChain(j, chain[j]);
     },
     {"12 \"News\": chain: expander moved from slot 9 to slot 4"}},
    {"rename", [](PresetMemory& m) { preset(m, 3).setName("Morning"); }, {"3: name \"PRESET 3\" -> \"Morning\""}},
    {"switched on and a shelf chosen",
     [](PresetMemory& m) {
         preset(m, 12).setModuleWord(1, editors::EqTypeField.put(0x014003E8u | 0x10000000u, editors::EqHighShelf));
     },
     {"12 \"News\": eq1 off -> on", "12 \"News\": eq1 type bell -> high shelf"}},
    {"control characters in a name", [](PresetMemory& m) { preset(m, 3).setName("X\x1b[2J"); },
     {"3: name \"PRESET 3\" -> \"X\\x1b[2J\""}},
    {"header date", [](PresetMemory& m) { m.internalHeader.setDate(2026u << 16 | 1u << 8 | 2u); },
     {"header: date 2026-12-01 -> 2026-01-02"}},
};

class UnitDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(UnitDiff, LinesInUnits)
{
    const DiffCase& c = GetParam();
    const PresetMemory a = base();
    PresetMemory b = a;
    c.change(b);
    UpdateChecksums(b);
    const QStringList lines = unitDifferences(encodeAllPresets(a), encodeAllPresets(b), PresetFileKind::AllPresets);
    EXPECT_EQ(lines.join('\n').toStdString(), c.lines.join('\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Changes, UnitDiff, ::testing::ValuesIn(diffCases));

} // namespace
