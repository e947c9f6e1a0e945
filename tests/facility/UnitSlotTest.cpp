// One unit of the service whichever program holds its port: the panel while it runs, the
// service itself once the panel has ended and the port is free.
#include "../remote/PanelRig.h"
#include "../control/Waiting.h"

#include "facility/UnitSlot.h"

#include <QSignalSpy>

using namespace qor;
using facility::UnitSlot;

namespace {

// The unit the service would hold itself: says so in its state.
class ServiceUnit : public facility::UnitAccess {
public:
    QString name() const override { return "studio1"; }
    facility::UnitState state() const override
    {
        facility::UnitState s;
        s.unit = "studio1";
        s.holder = "service";
        return s;
    }
    std::vector<facility::PresetEntry> presets() const override { return {}; }
    QJsonObject chain() const override { return {}; }
    LinkCounters counters() const override { return {}; }
    void recall(int, const facility::Requester&, std::function<void(bool, const QString&)> done) override
    {
        done(true, "served");
    }
    void backup(const facility::Requester&, std::function<void(int)>,
                std::function<void(bool, const QByteArray&, const QString&)> done) override
    {
        done(false, {}, "no");
    }
};

} // namespace

TEST(UnitSlot, FollowsThePanelThenTakesThePortWhenItEnds)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    int made = 0;
    UnitSlot slot("studio1", rig.w->session.comm.deviceName(), [&](UnitSlot&) {
        ++made;
        return std::make_unique<ServiceUnit>();
    });
    slot.start();
    ASSERT_TRUE(waitUntil([&] { return slot.state().holder == "panel" && slot.state().connected; }, 20000));
    EXPECT_FALSE(slot.serving());
    EXPECT_EQ(made, 0);

    QSignalSpy changed(&slot, &UnitSlot::stateChanged);
    rig.program.reset();
    rig.w = nullptr;
    ASSERT_TRUE(waitUntil([&] { return slot.serving(); }, 10000));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(slot.state().holder, "service");
    EXPECT_GE(changed.size(), 1);
    // Requests go to the unit of the moment.
    QString text;
    slot.recall(0, {"web", "", ""}, [&](bool, const QString& t) { text = t; });
    EXPECT_EQ(text, "served");
}

TEST(UnitSlot, AFreePortIsServedAtOnce)
{
    QTemporaryDir dir;
    int made = 0;
    UnitSlot slot("studio1", dir.filePath("COM7"), [&](UnitSlot&) {
        ++made;
        return std::make_unique<ServiceUnit>();
    });
    slot.start();
    ASSERT_TRUE(waitUntil([&] { return slot.serving(); }, 10000));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(slot.state().holder, "service");
}

// The service's own unit finds the port held after all (a program without a lock file):
// the panel is looked for, and the port tried again only after a while.
TEST(UnitSlot, APortFoundHeldIsNotTriedAgainAtOnce)
{
    QTemporaryDir dir;
    int made = 0;
    UnitSlot slot("studio1", dir.filePath("COM7"), [&](UnitSlot& s) {
        if (++made == 1) QTimer::singleShot(0, &s, [&s] { s.panelHolds(); });
        return std::make_unique<ServiceUnit>();
    });
    slot.serveAgainMs = 2000;
    slot.start();
    ASSERT_TRUE(waitUntil([&] { return made == 1 && !slot.serving(); }, 10000));
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(slot.serving());
    EXPECT_TRUE(waitUntil([&] { return slot.serving(); }, 10000));
    EXPECT_EQ(made, 2);
}
