// A unit whose port a running panel holds, as the service's page sees it through the
// panel's control socket: the same state, list and chain the panel shows, a recall that is
// the panel's click, and the panel's end seen at once.
#include "../remote/PanelRig.h"
#include "../control/Waiting.h"

#include "facility/HeldUnit.h"
#include "panel/PresetList.h"
#include "presets/PresetRecall.h"

#include <QSignalSpy>

using namespace qor;
using facility::HeldUnit;

namespace {

const facility::Requester web{"web", "desk-alice", "127.0.0.1:50000"};

struct Held {
    HeldUnit unit;
    std::vector<control::AuditEntry> audit;
    explicit Held(PanelRig& rig) : unit("studio1", rig.w->session.comm.deviceName())
    {
        unit.audit = [this](const control::AuditEntry& e) { audit.push_back(e); };
        unit.start();
    }
    // Watching, the unit named, the list read.
    bool settled()
    {
        return waitUntil([this] {
            return unit.watching() && !unit.state().identity.isEmpty() && !unit.presets().at(0).name.isEmpty();
        }, 20000);
    }
};

} // namespace

TEST(HeldUnit, ShowsWhatThePanelPlaysAndRecallsAsItsClick)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));
    Held held(rig);
    ASSERT_TRUE(held.settled());
    facility::UnitState s = held.unit.state();
    EXPECT_TRUE(s.connected);
    EXPECT_EQ(s.unit, "studio1");
    EXPECT_EQ(s.holder, "panel");
    EXPECT_EQ(s.where, "COM3");
    EXPECT_EQ(s.identity, "QOR digital");
    EXPECT_EQ(s.firmware, "2.16");
    const auto presets = held.unit.presets();
    ASSERT_EQ(presets.size(), 103u);
    EXPECT_EQ(presets[11].name, QString::fromStdString(rig.w->model.memory.presets[DisplayToRecord(11)].name()));
    EXPECT_EQ(presets[11].state, facility::PresetEntry::Stored);

    // A click on the panel shows at once.
    const int record = presetlist::recordOfRow(4, rig.w->model.memory.listOffset);
    PanelRig::click(rig.w->presetRows[4]);
    EXPECT_TRUE(waitUntil([&] { return held.unit.state().activePreset == RecordToDisplay(record); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return held.unit.chain()["number"].toInt() == RecordToDisplay(record) + 1; }, 20000));

    // A recall from the page: the panel's click, the same frames.
    QSignalSpy recalled(&held.unit, &HeldUnit::recalled);
    rig.takeReceived();
    bool ok = false;
    QString text;
    bool answered = false;
    held.unit.recall(70, web, [&](bool o, const QString& t) {
        ok = o;
        text = t;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 60000));
    EXPECT_TRUE(ok) << text.toStdString();
    EXPECT_EQ(text, presetNowPlaying(70, rig.w->model.memory.presets[DisplayToRecord(70)]));
    EXPECT_EQ(rig.w->model.memory.currentPreset, DisplayToRecord(70));
    const auto byPage = rig.takeReceived();
    EXPECT_FALSE(byPage.empty());
    EXPECT_TRUE(waitUntil([&] { return held.unit.state().activePreset == 70; }, 20000));
    ASSERT_EQ(recalled.size(), 1);
    EXPECT_EQ(recalled.at(0).at(0).toString(), "web");
    EXPECT_EQ(recalled.at(0).at(1).toString(), "ok");
    ASSERT_EQ(held.audit.size(), 1u);
    EXPECT_EQ(held.audit[0].unit, "studio1");
    EXPECT_EQ(held.audit[0].source, "web");
    EXPECT_EQ(held.audit[0].who, "desk-alice");
    EXPECT_EQ(held.audit[0].request, "recall 71");
    EXPECT_EQ(held.audit[0].result, "ok");

    // The panel's own refusals come back in its words.
    answered = false;
    held.unit.recall(100, web, [&](bool o, const QString& t) {
        ok = o;
        text = t;
        answered = true;
    });
    rig.sim.setCardPresent(false);
    ASSERT_TRUE(waitUntil([&] { return answered; }, 60000));
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, noCardText(InternalPresets) + "; nothing sent");
    EXPECT_EQ(held.audit.back().result, "error");
}

TEST(HeldUnit, APanelThatEndsShowsAtOnceAndOneThatComesBackIsFollowed)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    Held held(rig);
    ASSERT_TRUE(waitUntil([&] { return held.unit.watching() && held.unit.state().connected; }, 20000));
    QSignalSpy gone(&held.unit, &HeldUnit::gone);
    rig.program.reset();
    rig.w = nullptr;
    ASSERT_TRUE(waitUntil([&] { return !held.unit.state().connected; }, 5000));
    EXPECT_TRUE(held.unit.state().where.contains("the panel holding it has gone")) << held.unit.state().where.toStdString();
    EXPECT_GE(gone.size(), 1);
    // A recall meanwhile is refused with nothing sent.
    rig.sim.clearTranscript();
    bool answered = false, ok = true;
    QString text;
    held.unit.recall(3, web, [&](bool o, const QString& t) {
        ok = o;
        text = t;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 5000));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(text.startsWith("no panel holds ")) << text.toStdString();
    EXPECT_EQ(rig.framesIn(), 0);

    // A panel on the same port again: followed without being told.
    rig.program = std::make_unique<RemoteProgram>(rig.dialogs, rig.skinDir.path() + "/qor.ini");
    ASSERT_EQ(rig.program->start({"-com", "3"}, &rig.search), RemoteProgram::Start::Ready);
    rig.w = rig.program->mainWindow();
    EXPECT_TRUE(waitUntil([&] { return held.unit.watching() && held.unit.state().connected; }, 20000));
}

// The panel's line goes: shown as the panel sees it, with where it looks.
TEST(HeldUnit, APulledCableAtThePanelShowsNotConnected)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    Held held(rig);
    ASSERT_TRUE(waitUntil([&] { return held.unit.watching() && held.unit.state().connected; }, 20000));
    rig.sim.stop();
    ASSERT_TRUE(waitUntil([&] { return !held.unit.state().connected; }, 10000));
    EXPECT_TRUE(held.unit.watching());  // the panel is there, its unit is not
    EXPECT_TRUE(held.unit.state().where.contains("COM3")) << held.unit.state().where.toStdString();
    EXPECT_EQ(held.unit.state().activePreset, -1);
}
