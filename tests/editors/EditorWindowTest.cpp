// Real editor windows (offscreen) driven with mouse and keys: knob speed and ends, keys,
// the wheel, the close button and the on/off switch, each checked against the frames the
// unit received.
#include "EditorWindowFixture.h"

namespace {

using namespace editortest;

TEST_F(EditorWindow, OpensAtStoredValues)
{
    record.setModuleWord(7, 0x00000A00);
    auto f = open<TCompForm>(2);
    const int positions[] = {0, 83, 0, 100, 100};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f->pots[size_t(i)]->position, positions[i]) << i;
        EXPECT_EQ(frameShown(f->pots[size_t(i)]), positions[i]) << i;  // 101 frames: one per position
    }
    EXPECT_EQ(f->displayTexts, (std::vector<QString>{"1.0 : 1", "  0 dB", "  0 dB"}));
    // The text is drawn in green (smoothed at its edges) over the bitmap's part.
    const QImage disp = f->displays[0]->picture().toImage();
    int green = 0, bitmap = 0;
    for (int y = 0; y < disp.height(); ++y)
        for (int x = 0; x < disp.width(); ++x) {
            green += qGreen(disp.pixel(x, y)) > qRed(disp.pixel(x, y)) + 60;
            bitmap += disp.pixel(x, y) == TinySkin::resting();
        }
    EXPECT_GT(green, 0);
    EXPECT_GT(bitmap, green);
    EXPECT_EQ(pixel(f->onOffSwitch), TinySkin::resting());
    EXPECT_TRUE(sent().empty());  // showing sends nothing
}

TEST_F(EditorWindow, KnobSpeedFourTakesFourPixelsPerStepAndEveryMoveSends)
{
    useSkin(4);
    record.setModuleWord(7, 0x00000A00);
    auto f = open<TCompForm>(2);
    EditorPot* gain = f->pots[2];
    press(gain, 0);
    moveTo(gain, 3);
    EXPECT_EQ(gain->position, 0);
    EXPECT_EQ(sent().size(), 1u);
    moveTo(gain, 4);
    EXPECT_EQ(gain->position, 1);
    moveTo(gain, 20);
    release(gain, 20);
    EXPECT_EQ(gain->position, 5);
    EXPECT_EQ(record.moduleWord(7), 0x00400A00u);
    EXPECT_EQ(f->displayTexts[2], "  1 dB");
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.back().block, 26);
    EXPECT_EQ(frames.back().slot, 2);
    EXPECT_EQ(frames.back().word, 0x00400A00u);
}

TEST_F(EditorWindow, KnobSpeedBelowOneCountsAsOne)
{
    useSkin(0);
    EXPECT_EQ(host.knobSpeed, 1);
    // The windows guard it themselves too, whoever fills the host.
    host.knobSpeed = 0;
    auto f = open<TReverbForm>(0);
    EditorPot* pot = f->pots[1];
    press(pot, 0);
    moveTo(pot, 7);
    release(pot, 7);
    EXPECT_EQ(pot->position, 7);
    host.knobSpeed = -2;
    QTest::keyClick(f.get(), Qt::Key_Up);
    EXPECT_EQ(pot->position, 8);
}

TEST_F(EditorWindow, PotPastEitherEndStaysThereAndReturnsFromGrabPoint)
{
    record.setModuleWord(7, 0x00000A00);
    auto f = open<TCompForm>(0);
    EditorPot* threshold = f->pots[1];  // opens at 83
    press(threshold, 10);
    EXPECT_EQ(threshold->position, 83);  // no jump at the press
    moveTo(threshold, 40);
    EXPECT_EQ(threshold->position, 100);
    moveTo(threshold, 35);
    EXPECT_EQ(threshold->position, 100);
    moveTo(threshold, 26);
    EXPECT_EQ(threshold->position, 99);
    moveTo(threshold, -200);
    EXPECT_EQ(threshold->position, 0);
    release(threshold, -200);
    EXPECT_EQ(f->def().value(1, record.moduleWord(7)), -50);
}

TEST_F(EditorWindow, PageKeysEndAtTheRangeEnds)
{
    record.setModuleWord(11, 0x0A055F64);  // reverb: pot 2 at 95, pot 3 at 5
    auto f = open<TReverbForm>(1);
    press(f->pots[1], 0);
    release(f->pots[1], 0);
    QTest::keyClick(f.get(), Qt::Key_PageUp);
    EXPECT_EQ(f->pots[1]->position, 100);
    EXPECT_EQ(f->displayTexts[1], "100 %");
    press(f->pots[2], 0);
    release(f->pots[2], 0);
    QTest::keyClick(f.get(), Qt::Key_PageDown);
    EXPECT_EQ(f->pots[2]->position, 0);
    EXPECT_EQ(f->displayTexts[2], "  0 %");
    EXPECT_EQ(record.moduleWord(11), 0x0A006464u);
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].block, 29);
    EXPECT_EQ(frames[0].slot, 4);  // slot clicked + 3
    EXPECT_EQ(frames[0].word, 0x0A056464u);
    EXPECT_EQ(frames[1].word, 0x0A006464u);
}

TEST_F(EditorWindow, ArrowKeysActOnlyAfterAPotWasPressed)
{
    record.setModuleWord(7, 0x00000A00);
    auto f = open<TCompForm>(0);
    QTest::keyClick(f.get(), Qt::Key_Up);
    QTest::keyClick(f.get(), Qt::Key_Left);
    EXPECT_EQ(f->pots[1]->position, 83);
    EXPECT_TRUE(sent().empty());

    press(f->pots[1], 0);
    release(f->pots[1], 0);
    QTest::keyClick(f.get(), Qt::Key_Right);
    QTest::keyClick(f.get(), Qt::Key_Up);
    EXPECT_EQ(f->pots[1]->position, 85);
    QTest::keyClick(f.get(), Qt::Key_Down);
    EXPECT_EQ(f->pots[1]->position, 84);
    // 84 stores 0 dB, the word it opened with: that step sends nothing.
    EXPECT_EQ(sent().size(), 2u);

    // Shown again: no knob touched yet.
    f->hide();
    f->show();
    QTest::keyClick(f.get(), Qt::Key_Up);
    EXPECT_EQ(sent().size(), 2u);
}

TEST_F(EditorWindow, CloseButtonLeftAndReenteredDoesNotClose)
{
    auto f = open<TCompForm>(0);
    QSignalSpy closed(f.get(), &TEditorForm::closed);
    press(f->closeButton, 5);
    EXPECT_EQ(pixel(f->closeButton), TinySkin::lit());
    moveTo(f->closeButton, -1);
    EXPECT_EQ(pixel(f->closeButton), TinySkin::resting());
    moveTo(f->closeButton, 5);
    release(f->closeButton, 5);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(closed.count(), 0);

    // The right and bottom edges count as inside.
    press(f->closeButton, 5);
    moveTo(f->closeButton, f->closeButton->width(), f->closeButton->height());
    release(f->closeButton, 5);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(EditorWindow, RightButtonTurnsPotsButNeitherSwitchesNorCloses)
{
    record.setModuleWord(7, 0x00000A00);
    auto f = open<TCompForm>(3);
    press(f->pots[0], 0, Qt::RightButton);
    moveTo(f->pots[0], 15);
    release(f->pots[0], 15, Qt::RightButton);
    EXPECT_EQ(f->pots[0]->position, 15);
    EXPECT_EQ(sent().size(), 1u);

    press(f->onOffSwitch, 2, Qt::RightButton);
    release(f->onOffSwitch, 2, Qt::RightButton);
    press(f->closeButton, 2, Qt::RightButton);
    release(f->closeButton, 2, Qt::RightButton);
    EXPECT_EQ(record.moduleWord(7) & OnBit, 0u);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(sent().size(), 1u);
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

// Only a left press makes the pot keep the pointer: after a right press it turns while
// the pointer is over it, and not while the pointer is elsewhere.
TEST_F(EditorWindow, PotFollowsThePointerOutsideOnlyAfterALeftPress)
{
    record.setModuleWord(7, 0x00000A00);
    auto f = open<TCompForm>(3);
    EditorPot* pot = f->pots[0];
    ASSERT_EQ(pot->width(), TinySkin::KnobSide);
    press(pot, 0, Qt::RightButton);
    moveTo(pot, 45);
    moveTo(pot, 10, 30);
    EXPECT_EQ(pot->position, 0);
    EXPECT_TRUE(sent().empty());
    moveTo(pot, 12);
    release(pot, 12, Qt::RightButton);
    EXPECT_EQ(pot->position, 12);
    EXPECT_EQ(sent().size(), 1u);

    press(pot, 0);
    moveTo(pot, 45);
    release(pot, 45);
    EXPECT_EQ(pot->position, 57);
    EXPECT_EQ(sent().size(), 2u);
}

// Escape while a knob is held: the knob never hears its release, and after reopening
// merely passing over it must not turn it.
TEST_F(EditorWindow, KnobHeldWhenTheEditorClosesIsLetGo)
{
    record.setModuleWord(7, 0x00000A00);
    auto f = open<TCompForm>(3);
    EditorPot* pot = f->pots[0];
    press(pot, 5);
    moveTo(pot, 8);
    ASSERT_EQ(sent().size(), 1u);
    QTest::keyClick(f.get(), Qt::Key_Escape);
    ASSERT_FALSE(f->isVisible());
    for (EditorPot* p : f->pots) EXPECT_FALSE(p->pressed);

    f->show();
    const int before = pot->position;
    QMouseEvent hover(QEvent::MouseMove, QPointF(15, 5), pot->mapToGlobal(QPointF(15, 5)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pot, &hover);
    EXPECT_EQ(pot->position, before);
    EXPECT_EQ(sent().size(), 1u);
    release(pot, 15); // QTest's own button state
}

TEST_F(EditorWindow, OnOffFlipsOnlyBit28)
{
    record.setModuleWord(7, 0x0FFF0A5A);
    auto f = open<TCompForm>(6);
    press(f->onOffSwitch, 2);
    release(f->onOffSwitch, 2);
    EXPECT_EQ(record.moduleWord(7), 0x1FFF0A5Au);
    EXPECT_EQ(pixel(f->onOffSwitch), TinySkin::lit());
    EXPECT_EQ(chainRedraws, 1);
    QTest::keyClick(f.get(), Qt::Key_Space);
    EXPECT_EQ(record.moduleWord(7), 0x0FFF0A5Au);
    EXPECT_EQ(pixel(f->onOffSwitch), TinySkin::resting());
    QTest::keyClick(f.get(), Qt::Key_Return);
    EXPECT_EQ(record.moduleWord(7), 0x1FFF0A5Au);
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].block, 26);
    EXPECT_EQ(frames[0].slot, 6);
    EXPECT_EQ(frames[0].word, 0x1FFF0A5Au);
    EXPECT_EQ(frames[1].word, 0x0FFF0A5Au);
}

TEST_F(EditorWindow, AgcPotSnapsToItsValueGrid)
{
    record.setModuleWord(5, 0x0506ECD8);  // pot 1 at -20 dB
    auto f = open<TAGCForm>(0);
    EditorPot* pot = f->pots[0];
    EXPECT_EQ(pot->position, 0);
    press(pot, 0);
    moveTo(pot, 1);
    moveTo(pot, 2);
    EXPECT_EQ(pot->position, 0);
    EXPECT_EQ(f->displayTexts[0], "-20 dB");
    moveTo(pot, 3);
    release(pot, 3);
    EXPECT_EQ(pot->position, 2);
    EXPECT_EQ(frameShown(pot), 2);
    EXPECT_EQ(f->displayTexts[0], "-19 dB");
    EXPECT_EQ(record.moduleWord(5), 0x0506EDD8u);
    EXPECT_EQ(sent().size(), 3u);
}

// Arrow keys on a snapping pot reach the neighbouring value both ways; a plain
// one-step move would snap back to where it started.
TEST_F(EditorWindow, AgcArrowKeysStepThroughTheValueGrid)
{
    record.setModuleWord(5, 0x0506ECD8);  // pot 1 at -20 dB, pot 2 at -40 dB
    auto f = open<TAGCForm>(0);
    const struct {
        int pot;
        int key;
        int position;  // after the key
        const char* text;
    } steps[] = {
        {0, Qt::Key_Up, 2, "-19 dB"},     {0, Qt::Key_Right, 5, "-18 dB"}, {0, Qt::Key_Down, 2, "-19 dB"},
        {0, Qt::Key_Left, 0, "-20 dB"},   {0, Qt::Key_Left, 0, "-20 dB"},  {0, Qt::Key_PageUp, 10, "-16 dB"},
        {1, Qt::Key_Up, 5, "-39 dB"},     {1, Qt::Key_Up, 10, "-38 dB"},   {1, Qt::Key_Down, 5, "-39 dB"},
    };
    int pressedPot = -1;
    for (const auto& s : steps) {
        if (s.pot != pressedPot) {
            press(f->pots[size_t(s.pot)], 0);
            release(f->pots[size_t(s.pot)], 0);
            pressedPot = s.pot;
        }
        QTest::keyClick(f.get(), Qt::Key(s.key));
        EXPECT_EQ(f->pots[size_t(s.pot)]->position, s.position) << s.pot << " " << s.text;
        EXPECT_EQ(f->displayTexts[size_t(s.pot)], s.text);
    }
    EXPECT_EQ(record.moduleWord(5), 0x0506F0D9u);  // -16 dB, -39 dB
    EXPECT_EQ(sent().size(), 8u);  // Left at the end of travel sends nothing
}

// The wheel over a knob turns that knob one value a notch; on a snapping knob that is
// what the arrow keys do too, with the same frames; fine wheels add up to a notch. No
// press is needed first.
TEST_F(EditorWindow, WheelOverAKnobStepsItAsTheArrowKeysDo)
{
    struct Step {
        int delta;                 // one wheel event
        std::vector<Qt::Key> keys; // what the same turn is on the keyboard
    };
    const std::vector<Step> steps = {{120, {Qt::Key_Up}}, {120, {Qt::Key_Up}},           {-120, {Qt::Key_Down}},
                                     {240, {Qt::Key_Up, Qt::Key_Up}}, {-60, {}}, {-60, {Qt::Key_Down}}};
    struct Case {
        const char* what;
        int wordIndex;
        uint32_t word;
        int pot;
        std::function<std::unique_ptr<TEditorForm>()> open;
    } cases[] = {
        {"AGC target, a snapping knob", 5, 0x0506ECD8, 0, [this] { return open<TAGCForm>(3); }},
    };
    struct Seen {
        std::vector<int> positions;
        std::vector<QString> texts;
        std::vector<QByteArray> frames;
        uint32_t word = 0;
    };
    for (const Case& c : cases) {
        auto payloads = [&] {
            std::vector<QByteArray> out;
            for (const qorsim::Frame& fr : sim.transcript())
                if (fr.direction == qorsim::Frame::In)
                    out.push_back(fr.payload.toHex(' '));
            return out;
        };
        Seen keys, wheel;
        for (Seen* seen : {&keys, &wheel}) {
            qor::ResetPreset(record);
            record.setModuleWord(c.wordIndex, c.word);
            auto f = c.open();
            EditorPot* pot = f->pots[size_t(c.pot)];
            if (seen == &keys) {
                press(pot, 0);
                release(pot, 0);
            }
            for (const Step& s : steps) {
                if (seen == &keys) {
                    for (Qt::Key k : s.keys)
                        QTest::keyClick(f.get(), k);
                } else {
                    EXPECT_TRUE(turnWheel(pot, {10, 10}, s.delta));
                }
                seen->positions.push_back(pot->position);
                seen->texts.push_back(f->displayTexts[size_t(f->def().pots[size_t(c.pot)].display)]);
            }
            seen->frames = payloads();
            seen->word = record.moduleWord(c.wordIndex);
        }
        EXPECT_EQ(wheel.positions, keys.positions) << c.what;
        EXPECT_EQ(wheel.texts, keys.texts) << c.what;
        EXPECT_EQ(wheel.frames, keys.frames) << c.what;
        EXPECT_EQ(wheel.frames.size(), 6u) << c.what;
        EXPECT_EQ(wheel.word, keys.word) << c.what;
        EXPECT_NE(wheel.word, c.word) << c.what;
    }
}

// A wheel notch is one value, whatever the knob's travel per value; an arrow key one
// position. A step that leaves the word as it is (within one value, or at the end of
// travel) sends nothing.
TEST_F(EditorWindow, StepsThatChangeNoValueSendNothing)
{
    struct Step {
        bool wheel;  // a notch over the knob; else an arrow key on the last knob touched
        int dir;
        int value;      // the knob's value after the step
        size_t frames;  // frames sent so far
    };
    struct Case {
        const char* what;
        int wordIndex;
        uint32_t word;
        int pot;
        std::function<std::unique_ptr<TEditorForm>()> open;
        std::vector<Step> steps;
    } cases[] = {
        {"compressor gain at 0 dB: four keys stay within 0 dB, the fifth reaches 1 dB", 7, 0x00000A00, 2,
         [this] { return open<TCompForm>(2); },
         {{false, 1, 0, 0}, {false, 1, 0, 0}, {false, 1, 0, 0}, {false, 1, 0, 0}, {false, 1, 1, 1}}},
        {"compressor gain at 0 dB: four notches are four values", 7, 0x00000A00, 2, [this] { return open<TCompForm>(2); },
         {{true, 1, 1, 1}, {true, 1, 2, 2}, {true, 1, 3, 3}, {true, 1, 4, 4}, {true, -1, 3, 5}}},
        {"compressor gain at the end of travel", 7, 0x05000A00, 2, [this] { return open<TCompForm>(2); },
         {{true, 1, 20, 0}, {false, 1, 20, 0}, {true, -1, 19, 1}}},
        {"compressor gain at the start of travel", 7, 0x00000A00, 2, [this] { return open<TCompForm>(2); },
         {{true, -1, 0, 0}, {false, -1, 0, 0}}},
        {"reverb tone: a notch a value", 11, 0x0A000064, 3, [this] { return open<TReverbForm>(1); },
         {{true, 1, 11, 1}, {true, -1, 10, 2}, {true, -1, 9, 3}}},
    };
    for (const Case& c : cases) {
        qor::ResetPreset(record);
        record.setModuleWord(c.wordIndex, c.word);
        auto f = c.open();
        sim.clearTranscript();
        EditorPot* pot = f->pots[size_t(c.pot)];
        press(pot, 0);
        release(pot, 0);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.wheel)
                EXPECT_TRUE(turnWheel(pot, {10, 10}, 120 * s.dir));
            else
                QTest::keyClick(f.get(), s.dir > 0 ? Qt::Key_Up : Qt::Key_Down);
            EXPECT_EQ(f->def().value(c.pot, record.moduleWord(c.wordIndex)), s.value) << c.what << ", step " << i + 1;
            EXPECT_EQ(sent().size(), s.frames) << c.what << ", step " << i + 1;
        }
        // Every frame changed the word: none repeats the one before.
        const auto frames = sent();
        for (size_t i = 1; i < frames.size(); ++i) EXPECT_NE(frames[i].word, frames[i - 1].word) << c.what;
        if (!frames.empty()) {
            EXPECT_EQ(frames.back().word, record.moduleWord(c.wordIndex)) << c.what;
        }
    }
}

} // namespace
