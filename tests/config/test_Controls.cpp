// The bitmap-drawn controls: bounds, drag steps, keyboard and painting.
#include "config/Fader.h"
#include "config/Level.h"
#include "config/Poti.h"
#include "config/Poti2.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "../TestApp.h"
#include "../Wheel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qor::config;

namespace {

QApplication& app() { return testApp<QApplication>(); }

// A pixel counts as black when every channel is below 40, so near-black shades of the painted
// pointer still match: (39,39,39) passes and (40,0,0) does not.
bool isBlack(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; }

class ControlsTest : public ::testing::Test {
protected:
    // Widgets can only be built once a QApplication exists, so each fixture creates it first.
    void SetUp() override { app(); }
};

}  // namespace

// The middle of -20..0 is -10. Half of the sweep lands the pointer tip at (15,5), straight above
// the centre of the 30x30 widget.
TEST_F(ControlsTest, PotiMiddleOfMinus20To0PointsStraightUp)
{
    TPoti poti;
    poti.setMin(-20);
    poti.setMax(0);
    poti.setPosition(-10);
    EXPECT_EQ(poti.pointerPoint(), QPoint(15, 5));
    const QImage img = poti.grab().toImage();
    ASSERT_EQ(img.size(), QSize(30, 30));
    // The pointer must be a one-pixel-wide black line in column 15 from row 6 down to row 14, with
    // columns 13 and 17 beside it left unpainted.
    for (int y = 6; y <= 14; ++y) {
        EXPECT_TRUE(isBlack(img.pixel(15, y))) << "column 15, row " << y;
        EXPECT_FALSE(isBlack(img.pixel(13, y))) << "column 13, row " << y;
        EXPECT_FALSE(isBlack(img.pixel(17, y))) << "column 17, row " << y;
    }
    // Below the centre no pointer.
    for (int y = 17; y <= 25; ++y)
        EXPECT_FALSE(isBlack(img.pixel(15, y))) << "column 15, row " << y;
}

// Each case gives the bounds, the position set and the expected pointer tip.
struct PointerCase {
    int min, max, position;
    QPoint point;
};

class PotiPointer : public ::testing::TestWithParam<PointerCase> {
protected:
    void SetUp() override { app(); }
};

TEST_P(PotiPointer, SweepsFromLowerLeftToLowerRight)
{
    const auto c = GetParam();
    TPoti poti;
    poti.setMin(c.min);
    poti.setMax(c.max);
    poti.setPosition(c.position);
    EXPECT_EQ(poti.pointerPoint(), c.point);
}

// The minimum puts the tip at the lower left (7,22) and the maximum at the lower right (22,22).
// The middle of 0..100 points straight up, and with Min equal to Max (5..5) the tip stays at the
// lower-left start.
INSTANTIATE_TEST_SUITE_P(Points, PotiPointer,
                         ::testing::Values(PointerCase{-20, 0, -20, {7, 22}}, PointerCase{-20, 0, 0, {22, 22}},
                                           PointerCase{0, 100, 50, {15, 5}}, PointerCase{5, 5, 5, {7, 22}}));

// A default TPoti reports Range 100. The spy shows that OnChange fires only when a setter or bound
// actually changes something.
TEST_F(ControlsTest, BoundsAndRange)
{
    TPoti poti;
    EXPECT_EQ(poti.Range(), 100);
    QSignalSpy spy(&poti, &TValueControl::OnChange);
    poti.setPosition(60);
    EXPECT_EQ(spy.count(), 1);
    poti.setPosition(60);
    EXPECT_EQ(spy.count(), 1);  // equal value: nothing
    // Lowering Max below the current 60 pulls Position down to 40 and emits one OnChange.
    poti.setMax(40);
    EXPECT_EQ(poti.Position(), 40);
    EXPECT_EQ(spy.count(), 2);  // once for the bound
    poti.setMax(40);
    EXPECT_EQ(spy.count(), 2);
    // With Min equal to Max, Range reports 1 rather than 0.
    poti.setMin(40);
    EXPECT_EQ(poti.Range(), 1);  // Min == Max
    EXPECT_EQ(spy.count(), 3);  // fires although Position did not move
    // A position above Max is clamped to it.
    poti.setPosition(100);
    EXPECT_EQ(poti.Position(), 40);
    poti.grab();  // painting a zero-width range must not divide by zero
}

// At resolution 5 a drag steps once per 5 horizontal pixels, counted from an anchor that jumps to
// the pointer at each step. The move to x 12 is 7 pixels from the anchor at 5, which makes one
// step, and the extra 2 pixels are dropped.
TEST_F(ControlsTest, ResolutionFiveDragSteps)
{
    TPoti poti;
    poti.setResolution(5);
    poti.setPosition(50);
    QSignalSpy spy(&poti, &TValueControl::OnChange);
    QTest::mousePress(&poti, Qt::LeftButton, {}, QPoint(5, 15));
    QTest::mouseMove(&poti, QPoint(9, 15));  // 4 pixels: no step, still OnChange
    EXPECT_EQ(poti.Position(), 50);
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseMove(&poti, QPoint(12, 15));  // 7 from the anchor: one step, anchor 12
    EXPECT_EQ(poti.Position(), 51);
    QTest::mouseMove(&poti, QPoint(16, 25));  // 4 from the new anchor; vertical ignored
    EXPECT_EQ(poti.Position(), 51);
    QTest::mouseMove(&poti, QPoint(17, 15));  // 5 from the anchor
    EXPECT_EQ(poti.Position(), 52);
    QTest::mouseMove(&poti, QPoint(2, 15));  // 15 back: three steps down
    EXPECT_EQ(poti.Position(), 49);
    // Five drag moves produce five OnChange signals, including the two moves that made no step.
    EXPECT_EQ(spy.count(), 5);
    QTest::mouseRelease(&poti, Qt::LeftButton, {}, QPoint(2, 15));
    EXPECT_FALSE(poti.dragging());
}

// Starting at -18, a drag 29 pixels left is worth five steps, yet Position stops at Min -20. The
// further move to x -200 keeps it there.
TEST_F(ControlsTest, DragStopsAtMin)
{
    TPoti poti;
    poti.setMin(-20);
    poti.setMax(0);
    poti.setResolution(5);
    poti.setPosition(-18);
    QTest::mousePress(&poti, Qt::LeftButton, {}, QPoint(29, 15));
    QTest::mouseMove(&poti, QPoint(0, 15));
    QTest::mouseMove(&poti, QPoint(-200, 15));
    EXPECT_EQ(poti.Position(), -20);
    QTest::mouseRelease(&poti, Qt::LeftButton, {}, QPoint(-200, 15));
}

// A knob, a stepped knob and a fader over 0..100, each at 50 when `check` sees it.
template <class Check>
void forEachControlAt50(Check check)
{
    // TPoti already spans 0..100. TPoti2 (default top 53) and TFader (default top 255, see the
    // tests below) are widened to 100 so that all three start from the same value.
    TPoti poti;
    TPoti2 poti2;
    poti2.setMax(100);
    TFader fader;
    fader.setMax(100);
    for (TValueControl* w : {static_cast<TValueControl*>(&poti), static_cast<TValueControl*>(&poti2),
                             static_cast<TValueControl*>(&fader)}) {
        w->setPosition(50);
        check(w);
    }
}

// Each case gives a key pressed once at 50 and the position it must leave.
struct KeyCase {
    Qt::Key key;
    int expected;  // from 50 in 0..100
};

class ControlKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override { app(); }
};

TEST_P(ControlKeys, KeysMoveThroughTheSetter)
{
    const auto c = GetParam();
    forEachControlAt50([&](TValueControl* w) {
        QTest::keyClick(w, c.key);
        EXPECT_EQ(w->Position(), c.expected) << w->metaObject()->className();
    });
}

// Up and Right add one step, Down and Left take one away, and PageUp and PageDown move ten. Home
// jumps to Max 100, End jumps to Min 0, and an unrelated key such as A leaves the value at 50.
INSTANTIATE_TEST_SUITE_P(Keys, ControlKeys,
                         ::testing::Values(KeyCase{Qt::Key_Up, 51}, KeyCase{Qt::Key_Right, 51},
                                           KeyCase{Qt::Key_Down, 49}, KeyCase{Qt::Key_Left, 49},
                                           KeyCase{Qt::Key_PageUp, 60}, KeyCase{Qt::Key_PageDown, 40},
                                           KeyCase{Qt::Key_Home, 100}, KeyCase{Qt::Key_End, 0},
                                           KeyCase{Qt::Key_A, 50}));

struct WheelCase {
    std::vector<int> deltas;  // one wheel event each, 120 a notch
    int expected;             // from 50 in 0..100
};

// This lets gtest name a failing case by its deltas, for example "120 120 -120 -> 51".
void PrintTo(const WheelCase& c, std::ostream* os)
{
    for (int d : c.deltas)
        *os << d << ' ';
    *os << "-> " << c.expected;
}

class ControlWheel : public ::testing::TestWithParam<WheelCase> {
protected:
    void SetUp() override { app(); }
};

// A notch is one step, as the arrow keys: up is Key_Up.
TEST_P(ControlWheel, NotchesStepTheControl)
{
    // Every wheel event must be reported as handled by turnWheel before the final position is
    // compared.
    const auto c = GetParam();
    forEachControlAt50([&](TValueControl* w) {
        for (int d : c.deltas)
            EXPECT_TRUE(turnWheel(w, {5, 5}, d)) << w->metaObject()->className();
        EXPECT_EQ(w->Position(), c.expected) << w->metaObject()->className();
    });
}

// Partial deltas add up: a single 60 changes nothing, while two -60 make one step down. One event
// of 360 makes three steps. 9600 would be eighty steps up and stops at Max 100.
INSTANTIATE_TEST_SUITE_P(Notches, ControlWheel,
                         ::testing::Values(WheelCase{{120}, 51}, WheelCase{{-120}, 49}, WheelCase{{120, 120, -120}, 51},
                                           WheelCase{{360}, 53}, WheelCase{{60}, 50}, WheelCase{{-60, -60}, 49},
                                           WheelCase{{120 * 80}, 100}));

// After setPotEnabled(0), turnWheel reports false and the value stays put.
TEST_F(ControlsTest, WheelLeavesADisabledPotiAlone)
{
    TPoti poti;
    poti.setPosition(30);
    poti.setPotEnabled(0);
    EXPECT_FALSE(turnWheel(&poti, {5, 5}, 120));
    EXPECT_EQ(poti.Position(), 30);
}

// A disabled poti ignores the setter, keys and dragging alike. It still repaints, and the result
// must differ from the enabled image.
TEST_F(ControlsTest, DisabledPotiKeepsValueAndPaintsDisabledFrame)
{
    TPoti poti;
    poti.setPosition(30);
    const QImage enabled = poti.grab().toImage();
    poti.setPotEnabled(0);
    poti.setPosition(70);
    EXPECT_EQ(poti.Position(), 30);
    QTest::keyClick(&poti, Qt::Key_Up);
    EXPECT_EQ(poti.Position(), 30);
    QTest::mousePress(&poti, Qt::LeftButton, {}, QPoint(5, 15));
    QTest::mouseMove(&poti, QPoint(25, 15));
    QTest::mouseRelease(&poti, Qt::LeftButton, {}, QPoint(25, 15));
    EXPECT_EQ(poti.Position(), 30);
    EXPECT_NE(poti.grab().toImage(), enabled);
}

// A default TPoti2 has Range 53 and resolution 2, and its frame index equals its position. After
// setMax(200), position 200 maps to the last frame 53, so frames follow the fraction of the range
// rather than the raw value.
TEST_F(ControlsTest, Poti2Frames)
{
    TPoti2 poti2;
    EXPECT_EQ(poti2.Range(), 53);
    EXPECT_EQ(poti2.Resolution(), 2);
    poti2.setPosition(53);
    EXPECT_EQ(poti2.frameIndex(), 53);
    poti2.setPosition(26);
    EXPECT_EQ(poti2.frameIndex(), 26);
    poti2.setMax(200);
    poti2.setPosition(200);
    EXPECT_EQ(poti2.frameIndex(), 53);
    poti2.grab();
}

// A default fader tops out at 255, where the 20x15 knob sits at y 0. At 0 the knob top is 105,
// which gives 105 pixels of travel for 0..255.
TEST_F(ControlsTest, FaderKnobAndDrag)
{
    TFader fader;
    fader.setPosition(255);
    EXPECT_EQ(fader.knobRect(), QRect(10, 0, 20, 15));  // at Max
    fader.setPosition(0);
    EXPECT_EQ(fader.knobTop(), 105);
    // Press below the knob: the knob does not jump, it follows the travel.
    QTest::mousePress(&fader, Qt::LeftButton, {}, QPoint(20, 110));
    QTest::mouseMove(&fader, QPoint(20, 110));
    EXPECT_EQ(fader.Position(), 0);
    // Moving up 105 pixels from the press lifts the knob top to 0, which is 255. The move to y -50
    // is clamped there.
    QTest::mouseMove(&fader, QPoint(20, 5));  // knob top at 0
    EXPECT_EQ(fader.Position(), 255);
    QTest::mouseMove(&fader, QPoint(20, -50));
    EXPECT_EQ(fader.Position(), 255);
    QTest::mouseRelease(&fader, Qt::LeftButton, {}, QPoint(20, -50));
}

// Both 13 and -32 leave Level at 0, while -31 is accepted with its lit edge at column 9 and 12
// puts the edge at column 138.
TEST_F(ControlsTest, LevelRangeAndLitEdge)
{
    TLevel level;
    level.setLevel(13);
    EXPECT_EQ(level.Level(), 0);
    level.setLevel(-32);
    EXPECT_EQ(level.Level(), 0);
    level.setLevel(-31);
    EXPECT_EQ(level.litEdge(), 9);
    const QImage img = level.grab().toImage();
    // Row 10 of the widget must copy row 10 of the meter picture left of the edge and row 30 from
    // the edge on, so the picture holds a lit band and an unlit band.
    const QImage art = QImage(":/config/BM_LEVELHOR.png").convertToFormat(img.format());
    for (int x = 0; x < 140; ++x) {
        const int row = x < 9 ? 10 : 30;  // lit part up to x 9, unlit from there
        EXPECT_EQ(img.pixel(x, 10), art.pixel(x, row)) << "column " << x;
    }
    level.setLevel(12);
    EXPECT_EQ(level.litEdge(), 138);
}
