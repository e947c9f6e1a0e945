// The preset list as the model keeps it, without a window or a unit: how far it scrolls,
// which preset a recall scrolls into view, and which record the rows say plays.
#include "../presets/RecordingUi.h"

#include "panel/PanelModel.h"
#include "panel/PresetList.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

using qor::PanelModel;

namespace {

// A model on a session and a recording UI, with no unit. parts collects the OR of every mask the
// model sends through changed.
struct ListRig {
    UnitSession session;
    RecordingUi ui;
    PanelModel model{session, ui};
    int parts = 0;  // what the model told the views

    ListRig()
    {
        model.startWithPlaceholders();
        // Connected after startWithPlaceholders, so start-up's own announcements are not
        // collected.
        QObject::connect(&model, &PanelModel::changed, [this](int p) { parts |= p; });
    }
};

// start is the offset scrolled to before act runs; offset is the value expected afterwards.
struct ScrollCase {
    const char* what;
    int start;
    std::function<void(PanelModel&)> act;
    int offset;  // afterwards
};

TEST(PanelList, ScrollingStaysWithinTheListAndKeepsTheAskedPresetInView)
{
    // The same preset is expected at offset 13 from below and at offset 29 from above, meaning
    // last row versus first row.
    const int preset30 = qor::presetlist::recordOfPreset(30), preset100 = qor::presetlist::recordOfPreset(100);
    const ScrollCase cases[] = {
        {"a row down", 0, [](PanelModel& m) { m.scrollBy(1); }, 1},
        {"three rows up", 10, [](PanelModel& m) { m.scrollBy(-3); }, 7},
        {"past the top", 2, [](PanelModel& m) { m.scrollBy(-10); }, 0},
        {"past the bottom", 80, [](PanelModel& m) { m.scrollBy(10); }, qor::presetlist::MaxOffset},
        {"to a negative offset", 40, [](PanelModel& m) { m.scrollTo(-5); }, 0},
        {"beyond the last offset", 40, [](PanelModel& m) { m.scrollTo(500); }, qor::presetlist::MaxOffset},
        {"preset below the rows: it shows on the last", 0, [&](PanelModel& m) { m.scrollToShow(preset30); }, 13},
        {"preset above the rows: it shows on the first", 50, [&](PanelModel& m) { m.scrollToShow(preset30); }, 29},
        {"preset already shown: no scroll", 20, [&](PanelModel& m) { m.scrollToShow(preset30); }, 20},
        {"the last preset", 0, [&](PanelModel& m) { m.scrollToShow(preset100); }, qor::presetlist::MaxOffset},
        {"a card preset: its row always shows", 40, [](PanelModel& m) { m.scrollToShow(102); }, 40},
        {"no preset", 40, [](PanelModel& m) { m.scrollToShow(-1); }, 40},
    };
    for (const ScrollCase& c : cases) {
        // A fresh rig for each case, so no offset or parts carry over between cases.
        ListRig rig;
        rig.model.scrollTo(c.start);
        // Cleared after the starting scroll, so only what act announces is compared.
        rig.parts = 0;
        c.act(rig.model);
        EXPECT_EQ(rig.model.listOffset(), c.offset) << c.what;
        // A moved list redraws its rows and elevator; one that stays tells nothing.
        EXPECT_EQ(rig.parts, c.offset == c.start ? 0 : PanelModel::List | PanelModel::Scroll) << c.what;
        // Scrolling never selects.
        EXPECT_EQ(rig.model.selected(), -1) << c.what;
    }
}

TEST(PanelList, ThePlayingRowIsTheSelectedOneElseTheOneTheUnitReported)
{
    const struct {
        const char* what;
        std::array<uint8_t, 2> unitSays;  // area (0 internal, 1 card), number from 1
        int selected;
        int reported, playing;  // records
    } cases[] = {
        {"start-up placeholders: the unit was not asked", {255, 0}, -1, -1, -1},
        {"internal preset 51", {0, 51}, -1, 1, 1},
        {"internal preset 100", {0, 100}, -1, 99, 99},
        {"card preset B", {1, 2}, -1, 102, 102},
        {"card preset D does not exist", {1, 4}, -1, -1, -1},
        {"internal preset 0 does not exist", {0, 0}, -1, -1, -1},
        {"internal preset 101 does not exist", {0, 101}, -1, -1, -1},
        {"a selection plays rather than the report", {0, 51}, 4, 1, 4},
        {"a card preset selected", {255, 0}, 104, -1, 104},
    };
    for (const auto& c : cases) {
        ListRig rig;
        // The fields are set directly rather than through select, so only the two lookups are
        // exercised.
        rig.model.memory.unitActivePreset = c.unitSays;
        rig.model.memory.currentPreset = c.selected;
        // Out-of-range numbers (internal 0 and 101, card D) and the 255 area all give -1. A
        // selection, when set, wins over the report.
        EXPECT_EQ(rig.model.unitReportedRecord(), c.reported) << c.what;
        EXPECT_EQ(rig.model.playingRecord(), c.playing) << c.what;
    }
}

} // namespace
