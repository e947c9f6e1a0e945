// Differences of two preset files in the editors' units.
#include "SampleFiles.h"

#include "modules/PresetFileView.h"
#include "modules/PresetText.h"
#include "modules/UnitDiff.h"
#include "presets/PresetMemory.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>

using namespace qor;
using namespace qor::modules;

namespace {

PresetMemory base()
{
    // The expected lines name what this base sets: preset 12 "News" at ratio 4.0 : 1, preset 3
    // "PRESET 3", and the header date.
    PresetMemory m = samples::startUp();
    m.presets[size_t(DisplayToRecord(11))].setName("News");
    m.presets[size_t(DisplayToRecord(11))].setModuleWord(7, editors::compDef().moved(0, 0x00000A00, 34));  // 4.0 : 1
    m.presets[size_t(DisplayToRecord(2))].setName("PRESET 3");
    // Packs the year into the upper 16 bits, the month into the next byte, and the day into the
    // lowest, in the form the header date case prints back.
    m.internalHeader.setDate(2026u << 16 | 12u << 8 | 1u);
    UpdateChecksums(m);
    return m;
}

// A change made on a copy of the base, and the exact lines expected, in order.
struct DiffCase {
    const char* what;
    std::function<void(PresetMemory&)> change;
    QStringList lines;
};
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.what; }

// Takes a preset number counted from 1, as the lines print it.
PresetRecord& preset(PresetMemory& m, int number) { return m.presets[size_t(DisplayToRecord(number - 1))]; }

// Each case changes one thing, and some changes give more than one line.
const DiffCase diffCases[] = {
    {"equal files", [](PresetMemory&) {}, {}},
    {"changed knob", [](PresetMemory& m) { preset(m, 12).setModuleWord(7, editors::compDef().moved(0, 0x00000A00, 56)); },
     {"12 \"News\": compressor ratio 4.0 : 1 -> 6.0 : 1"}},
    {"moved module",
     [](PresetMemory& m) {
         // Default chain: input sub phase de_esser eq1 eq2 eq3 eq4 expander ...; the expander to slot 4.
         uint8_t chain[14];
         // Moves index 8 (the expander, slot 9) to index 3 (slot 4), as the expected line reads.
         for (int j = 0; j < 14; ++j) chain[j] = preset(m, 12).chain(j);
         moveChainSlot(chain, 14, 8, 3);
         for (int j = 0; j < 14; ++j) preset(m, 12).setChain(j, chain[j]);
     },
     {"12 \"News\": chain: expander moved from slot 9 to slot 4"}},
    {"rename", [](PresetMemory& m) { preset(m, 3).setName("Morning"); }, {"3: name \"PRESET 3\" -> \"Morning\""}},
    {"switched on and a shelf chosen",
     [](PresetMemory& m) {
         // Sets eq1 on and of high-shelf type together, which gives two lines, on first.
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
    // Refreshes b's checksums after the change, as a's were refreshed in base.
    UpdateChecksums(b);
    const QStringList lines = unitDifferences(encodeAllPresets(a), encodeAllPresets(b), PresetFileKind::AllPresets);
    EXPECT_EQ(lines.join('\n').toStdString(), c.lines.join('\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Changes, UnitDiff, ::testing::ValuesIn(diffCases));

// ---- chain moves, told from where each module stands before and after ----

struct ChainCase {
    const char* what;
    // Ids as in the default chain input 10, sub 4, phase 5, de_esser 7, and so on up to limiter
    // 15.
    std::vector<int> chain;  // preset 12's chain after the change, by kind
    QStringList lines;
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.what; }

// The default chain: input sub phase de_esser eq1 eq2 eq3 eq4 expander agc compressor delay reverb limiter.
const ChainCase chainCases[] = {
    {"expander and compressor swapped", {10, 4, 5, 7, 11, 12, 13, 14, 3, 6, 2, 8, 9, 15},
     {"chain: expander (slot 9) and compressor (slot 11) swapped"}},
    {"neighbours swapped", {10, 5, 4, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9, 15}, {"chain: sub (slot 2) and phase (slot 3) swapped"}},
    {"one module to the front (a rotation)", {10, 2, 4, 5, 7, 11, 12, 13, 14, 6, 3, 8, 9, 15},
     {"chain: expander moved from slot 9 to slot 2"}},
    {"one module to the back (a rotation)", {10, 5, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9, 4, 15},
     {"chain: sub moved from slot 2 to slot 13"}},
    {"a rotation of three", {10, 4, 5, 7, 11, 12, 13, 14, 6, 3, 2, 8, 9, 15},
     {"chain: expander moved from slot 9 to slot 11"}},
    {"equaliser bands reversed", {10, 4, 5, 7, 14, 13, 12, 11, 2, 6, 3, 8, 9, 15},
     {"chain: slots 5 to 8 reversed: eq1 eq2 eq3 eq4 -> eq4 eq3 eq2 eq1"}},
    {"three reversed is a swap of the ends", {10, 4, 5, 7, 11, 12, 13, 14, 3, 6, 2, 8, 9, 15},
     {"chain: expander (slot 9) and compressor (slot 11) swapped"}},
    {"a swap and a move elsewhere", {10, 7, 4, 5, 11, 12, 13, 14, 3, 6, 2, 8, 9, 15},
     {"chain: expander (slot 9) and compressor (slot 11) swapped", "chain: de_esser moved from slot 4 to slot 2"}},
    {"a module replaced (no longer the same modules)", {10, 4, 5, 3, 11, 12, 13, 14, 2, 6, 3, 8, 9, 7},
     {"chain: input sub phase de_esser eq1 eq2 eq3 eq4 expander agc compressor delay reverb limiter -> "
      "input sub phase compressor eq1 eq2 eq3 eq4 expander agc compressor delay reverb de_esser"}},
};

class ChainDiff : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainDiff, EveryModuleThatChangedPlaceIsNamed)
{
    const ChainCase& c = GetParam();
    // A reset record supplies the default chain as the state before the change.
    PresetRecord a;
    ResetPreset(a);
    PresetRecord b = a;
    for (int j = 0; j < 14; ++j) b.setChain(j, uint8_t(c.chain[size_t(j)]));
    EXPECT_EQ(recordUnitDifferences(a, b).join('\n').toStdString(), c.lines.join('\n').toStdString());
    // The lines say the whole change: done to the old chain, they give the new one.
    std::vector<QString> chain;
    for (int j = 0; j < 14; ++j) chain.push_back(chainEntryText(a.chain(j)));
    const QRegularExpression swap("^chain: (\\w+) \\(slot (\\d+)\\) and (\\w+) \\(slot (\\d+)\\) swapped$");
    const QRegularExpression reversed("^chain: slots (\\d+) to (\\d+) reversed: ");
    const QRegularExpression moved("^chain: (\\w+) moved from slot (\\d+) to slot (\\d+)$");
    std::vector<std::pair<int, QString>> inserts;
    for (const QString& line : recordUnitDifferences(a, b)) {
        if (auto m = swap.match(line); m.hasMatch()) {
            // Slots in the lines count from 1, so 1 is taken off to index.
            std::swap(chain[size_t(m.captured(2).toInt() - 1)], chain[size_t(m.captured(4).toInt() - 1)]);
        } else if (auto r = reversed.match(line); r.hasMatch()) {
            // The 1-based end slot equals the 0-based exclusive end, so the range covers both
            // named slots.
            std::reverse(chain.begin() + r.captured(1).toInt() - 1, chain.begin() + r.captured(2).toInt());
        } else if (auto v = moved.match(line); v.hasMatch()) {
            // Moves are held back until every swap and reversal has been applied.
            inserts.push_back({v.captured(3).toInt() - 1, v.captured(1)});
        } else {
            // A line of any other shape gives the chain whole, so there is nothing to replay.
            return;  // not the same modules: the chain is given whole
        }
    }
    // Moved modules are taken out, then put in at their new slots, lowest first.
    for (const auto& [to, name] : inserts) chain.erase(std::find(chain.begin(), chain.end(), name));
    // Inserting lowest slot first places each module before later inserts count past it. For
    // example, de_esser goes to index 1 after the swap of slots 9 and 11.
    std::sort(inserts.begin(), inserts.end());
    for (const auto& [to, name] : inserts) chain.insert(chain.begin() + to, name);
    for (int j = 0; j < 14; ++j) EXPECT_EQ(chain[size_t(j)].toStdString(), chainEntryText(b.chain(j)).toStdString()) << "slot " << j + 1;
}

INSTANTIATE_TEST_SUITE_P(Moves, ChainDiff, ::testing::ValuesIn(chainCases));

} // namespace
