// The page shows the same unit the same way whichever program holds its port: through a
// panel (its list read from the unit) and held by the service itself.
#include "../remote/PanelRig.h"
#include "../control/Waiting.h"
#include "StartServed.h"

#include "facility/HeldUnit.h"
#include "facility/ServedUnit.h"
#include "panel/PresetList.h"

#include <QSignalSpy>

using namespace qor;
using namespace qor::facility;

TEST(HeldAndServed, ShowTheSameUnitAlike)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));
    // Nothing clicked: the panel shows in bold what the unit reports playing. (A click plays
    // the panel's copy of a preset, which the unit does not report as its own.)
    const int playing = RecordToDisplay(rig.w->model.playingRecord());
    ASSERT_GE(playing, 0);

    HeldUnit held("studio1", rig.w->session.comm.deviceName());
    held.start();
    ASSERT_TRUE(waitUntil([&] {
        return held.state().activePreset == playing && !held.state().identity.isEmpty() && !held.presets()[0].name.isEmpty()
            && !held.chain().isEmpty();
    }, 20000));
    const UnitState byPanel = held.state();
    const auto panelList = held.presets();
    const QJsonObject panelChain = held.chain();

    rig.program.reset();
    rig.w = nullptr;
    const auto unit = startServedOnCom3();
    ServedUnit& served = *unit;
    ASSERT_TRUE(waitUntil([&] {
        const auto list = served.presets();
        return std::none_of(list.begin(), list.end(), [](const PresetEntry& e) { return e.state == PresetEntry::Unknown; })
            && !served.chain().isEmpty() && !served.state().firmware.isEmpty();
    }, 60000));
    const UnitState byService = served.state();
    EXPECT_EQ(byService.holder, "service");
    EXPECT_EQ(byPanel.holder, "panel");
    EXPECT_EQ(byPanel.connected, byService.connected);
    EXPECT_EQ(byPanel.where, byService.where);
    EXPECT_EQ(byPanel.identity, byService.identity);
    EXPECT_EQ(byPanel.firmware, byService.firmware);
    EXPECT_EQ(byPanel.card, byService.card);
    EXPECT_EQ(byPanel.activePreset, byService.activePreset);
    EXPECT_EQ(byPanel.activeName, byService.activeName);
    EXPECT_EQ(presetsJson(panelList), presetsJson(served.presets()));
    EXPECT_EQ(panelChain, served.chain());
}
