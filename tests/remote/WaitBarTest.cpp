// The main window's wait bar: its lit length follows every step, also when the
// steps are small or go back, and during a load from the unit as it runs.
#include "PanelRig.h"

#include "presets/PresetFiles.h"
#include "presets/PresetRecord.h"

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

namespace {

const QRect Bar(300, 90, 301, 8);  // the test skin's wait bar

// Lit pixels of the bar, counted along its middle line.
int litLength(QWidget* w)
{
    const QImage img = w->grab(Bar).toImage();
    int lit = 0;
    for (int x = 0; x < img.width(); ++x)
        lit += img.pixelColor(x, Bar.height() / 2) == testskin::Select;
    return lit;
}

class PanelWaitBar : public ::testing::Test {
protected:
    explicit PanelWaitBar(qorsim::Options o = {}) : rig(std::move(o)) {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(rig.start()); }
    PanelRig rig;
};

TEST_F(PanelWaitBar, LitLengthFollowsEachStep)
{
    struct Step {
        int step, total;
        int lit;
    } steps[] = {
        {16, 12800, 0},       // first read of a preset load: less than a pixel
        {400, 12800, 9},
        {12800, 12800, 300},  // never the last pixel
        {16, 768, 6},         // the card after the presets: the bar goes back
        {1, 14, 21},          // an activation after a load
        {0, 100, 0},
        {50, 100, 150},
    };
    for (const Step& s : steps) {
        rig.w->ShowWaitbar(s.step, s.total);
        EXPECT_EQ(litLength(rig.w), s.lit) << s.step << " of " << s.total;
    }
}

qorsim::Options paced()
{
    qorsim::Options o;
    o.pace = true;
    return o;
}

class PanelWaitBarPaced : public PanelWaitBar {
protected:
    PanelWaitBarPaced() : PanelWaitBar(paced()) {}
};

// LOAD FROM UNIT at the line's real speed, broken off after 120 frames (about
// 1.6 s) so the test stays short: sampled as it runs, the bar grows with the
// bytes read and is never full.
TEST_F(PanelWaitBarPaced, GrowsDuringALoadFromTheUnit)
{
    qor::PresetMemory unit;
    qor::UpdateChecksums(unit);
    rig.sim.setUnitMemory(qorsim::PresetHeaderAddress, qor::encodeAllPresets(unit));
    qorsim::Faults faults;
    faults.silentAfter = 120;
    rig.sim.setFaults(faults);
    TTLQForm* w = rig.w;

    struct Sample {
        int step, lit;
    };
    std::vector<Sample> samples;
    QTimer sampler;
    sampler.setInterval(250);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (w->waitbarStep > 0)
            samples.push_back({w->waitbarStep, litLength(w)});
    });
    sampler.start();
    PanelRig::click(w->loadQorButton);
    sampler.stop();

    ASSERT_GE(samples.size(), 3u);
    int last = 0;
    for (const Sample& s : samples) {
        // The sample may fall between a step and its drawing: a read's worth of slack.
        const int expected = s.step * Bar.width() / 12800;
        EXPECT_NEAR(s.lit, expected, 1) << "at " << s.step << " bytes";
        EXPECT_GE(s.lit, last) << "at " << s.step << " bytes";
        last = s.lit;
    }
    EXPECT_LT(samples.front().lit, 10);
    EXPECT_LT(samples.back().lit, Bar.width() / 2);
    EXPECT_EQ(rig.dialogs.messages, QStringList{"Error reading from QOR."});
    EXPECT_EQ(litLength(w), 0);  // reset after the load broke off
}

}  // namespace
