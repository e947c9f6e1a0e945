// Real editor windows (offscreen) driven with mouse and keys, sending through
// the real serial code to the unit simulator on a pseudo-terminal; the frames
// the unit received are read back from the simulator's transcript.
#include "TinySkin.h"

#include "link/Comm.h"
#include "link/LinkGate.h"
#include "link/PresetWord.h"
#include "presets/PresetRecord.h"
#include "remote/EditorSkin.h"
#include "remote/SkinBitmap.h"
#include "remote/editors/Agc.h"
#include "remote/editors/Comp.h"
#include "remote/editors/Dees.h"
#include "remote/editors/Delay.h"
#include "remote/editors/Eq.h"
#include "remote/editors/Expander.h"
#include "remote/editors/Input.h"
#include "remote/editors/Lim.h"
#include "remote/editors/ModuleEditors.h"
#include "remote/editors/Reverb.h"
#include "remote/editors/Sub.h"
#include "sim/Simulator.h"
#include "tests/Wheel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qor::editors;

namespace {

struct Sent {
    bool inputSet = false;
    int block = -1;
    int slot = -1;
    uint32_t word = 0;
};

uint32_t be32(const QByteArray& b, int at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

QRgb pixel(const EditorControl* c) { return c->picture().toImage().pixel(2, 2); }
int frameShown(const EditorPot* p) { return qRed(p->picture().toImage().pixel(5, 5)); }

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(portDir.isValid());
        oldPortDir = qgetenv("QOR_PORT_DIR");
        qputenv("QOR_PORT_DIR", portDir.path().toLocal8Bit());
        QString error;
        ASSERT_TRUE(sim.start(portDir.path(), 1, &error)) << error.toStdString();
        comm.Com = 1;
        comm.Repeat = 3;
        comm.Open();
        ASSERT_TRUE(comm.isOpen());
        gate.connected = true;
        qor::ResetPreset(record);
        host.gate = &gate;
        host.write = [this](int wordIndex, uint32_t word) { record.setWord(wordIndex, word); };
        host.send = [this](int block, int slot, uint32_t word) { SendPresetWord(gate, block, slot, word); };
        host.showModuleChain = [this] { ++chainRedraws; };
        host.brokenSkin = [this](const QString& text) { brokenMessages << text; };
        useSkin(1);
    }
    void TearDown() override
    {
        if (oldPortDir.isNull())
            qunsetenv("QOR_PORT_DIR");
        else
            qputenv("QOR_PORT_DIR", oldPortDir);
    }

    void useSkin(int knobSpeed)
    {
        skin = std::make_unique<TinySkin>(knobSpeed);
        ASSERT_TRUE(loadKnobStrip(skin->iniPath(), host));
    }

    template <class Form>
    std::unique_ptr<Form> open(int slot)
    {
        auto f = std::make_unique<Form>(skin->iniPath(), host);
        EXPECT_TRUE(f->skinOk());
        f->bind(&record, slot);
        f->show();
        sim.clearTranscript();
        return f;
    }

    // Frames the unit received since the editor opened, decoded.
    std::vector<Sent> sent() const
    {
        std::vector<Sent> out;
        for (const qorsim::Frame& fr : sim.transcript()) {
            if (fr.direction != qorsim::Frame::In)
                continue;
            const QByteArray& p = fr.payload;
            Sent s;
            if (p.size() == 5 && uint8_t(p[0]) == 0x50) {
                s.inputSet = true;
                s.word = be32(p, 1);
            } else if (p.size() == 10 && uint8_t(p[0]) == 0x73 && p[1] == 0x02) {
                const uint32_t header = be32(p, 2);
                s.block = int((header >> 18) & 0xFF);
                s.slot = int((header >> 8) & 0xFF);
                s.word = be32(p, 6);
            }
            out.push_back(s);
        }
        return out;
    }

    static void press(QWidget* w, int x, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(w, b, {}, QPoint(x, 5));
    }
    static void moveTo(QWidget* w, int x, int y = 5) { QTest::mouseMove(w, QPoint(x, y)); }
    static void release(QWidget* w, int x, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(w, b, {}, QPoint(x, 5));
    }

    QTemporaryDir portDir;
    QByteArray oldPortDir;
    qorsim::Simulator sim;
    TComm comm;
    LinkGate gate{comm};
    EditorHost host;
    qor::PresetRecord record;
    int chainRedraws = 0;
    QStringList brokenMessages;
    std::unique_ptr<TinySkin> skin;
};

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

TEST_F(EditorWindow, DeesserRatioTextLosesBlankAfterMove)
{
    record.setModuleWord(8, 0x001E0A0A);
    auto f = open<TDeesForm>(0);
    EXPECT_EQ(f->displayTexts[1], "2.0 : 1");
    press(f->pots[1], 0);
    release(f->pots[1], 0);
    QTest::keyClick(f.get(), Qt::Key_PageUp);  // 33 -> 43: 12
    EXPECT_EQ(f->displayTexts[1], "2.2 :1");
}

TEST_F(EditorWindow, EqualiserShelfDisablesBandwidthPotButKeysStillTurnIt)
{
    record.setModuleWord(2, 0x014003E8);  // band 2 at the defaults
    auto f = std::make_unique<TEQForm>(skin->iniPath(), host);
    f->setBand(12);
    f->bind(&record, 5);
    f->show();
    sim.clearTranscript();
    EXPECT_EQ(f->pots[0]->position, 50);
    EXPECT_EQ(f->pots[1]->position, 56);
    EXPECT_EQ(f->pots[2]->position, 59);
    EXPECT_EQ(f->displayTexts, (std::vector<QString>{"  0 dB", " 1000 Hz", "1.0"}));
    EXPECT_EQ(pixel(f->bellButton()), TinySkin::lit());
    EXPECT_EQ(pixel(f->highShelfButton()), TinySkin::resting());
    EXPECT_EQ(pixel(f->onOffSwitch), TinySkin::resting());

    press(f->pots[2], 0);
    release(f->pots[2], 0);
    press(f->highShelfButton(), 2);
    release(f->highShelfButton(), 2);
    EXPECT_EQ(record.moduleWord(2), 0x094003E8u);
    EXPECT_EQ(f->displayTexts[2], "---");
    EXPECT_FALSE(f->pots[2]->isEnabled());
    EXPECT_EQ(pixel(f->highShelfButton()), TinySkin::lit());
    EXPECT_EQ(pixel(f->bellButton()), TinySkin::resting());

    // The mouse cannot turn it now; the keyboard can.
    press(f->pots[2], 0);
    moveTo(f->pots[2], 30);
    release(f->pots[2], 30);
    EXPECT_EQ(f->pots[2]->position, 59);
    QTest::keyClick(f.get(), Qt::Key_Right);
    EXPECT_EQ(f->pots[2]->position, 60);
    EXPECT_EQ(f->displayTexts[2], "1.1");
    EXPECT_EQ(record.moduleWord(2), 0x092003E8u);  // bandwidth code 9

    press(f->bellButton(), 2);
    release(f->bellButton(), 2);
    EXPECT_TRUE(f->pots[2]->isEnabled());
    EXPECT_EQ(f->displayTexts[2], "1.1");
    EXPECT_EQ(record.moduleWord(2), 0x012003E8u);

    const auto frames = sent();
    ASSERT_EQ(frames.size(), 3u);
    for (const Sent& s : frames) {
        EXPECT_EQ(s.block, 25);
        EXPECT_EQ(s.slot, 5);
    }
    EXPECT_EQ(frames[0].word, 0x094003E8u);
    EXPECT_EQ(frames[1].word, 0x092003E8u);
    EXPECT_EQ(frames[2].word, 0x012003E8u);
}

TEST_F(EditorWindow, EqualiserShowsTheBandLabelFromTheBitmap)
{
    // A resting bitmap whose pixels tell their own place: red = x, green = y.
    QImage gradient(TinySkin::Width, TinySkin::Height, QImage::Format_RGB32);
    for (int y = 0; y < TinySkin::Height; ++y)
        for (int x = 0; x < TinySkin::Width; ++x)
            gradient.setPixel(x, y, qRgb(x & 0xFF, y, 0));
    ASSERT_TRUE(gradient.save(skin->dir.filePath("eq0.bmp"), "BMP"));
    TEQForm f(skin->iniPath(), host);
    ASSERT_TRUE(f.skinOk());
    // mask_1 (121,13)-(180,26) covers the labels with the strip right of them.
    EXPECT_EQ(f.mask1()->picture().toImage().pixel(0, 0), qRgb(180, 13, 0));
    const int labelX[] = {120, 132, 145, 158};
    for (int band = 11; band <= 14; ++band) {
        f.setBand(band);
        f.bind(&record, 0);
        f.show();
        EXPECT_EQ(f.mask2()->picture().toImage().pixel(0, 0), qRgb(labelX[band - 11], 13, 0)) << band;
        EXPECT_EQ(f.mask2()->picture().toImage().pixel(3, 2), qRgb(labelX[band - 11] + 3, 15, 0)) << band;
        f.hide();
    }
}

TEST_F(EditorWindow, EqualiserShowsDashesForForeignBandwidth)
{
    record.setModuleWord(1, 0x000003E8);  // bell with bandwidth code 0
    auto f = std::make_unique<TEQForm>(skin->iniPath(), host);
    f->setBand(11);
    f->bind(&record, 0);
    f->show();
    EXPECT_EQ(f->displayTexts[2], "---");
}

TEST_F(EditorWindow, DigitalSourceShowsDashesAndKeepsGain)
{
    record.setInputWord(0x00030000);  // mic 1, gain step 3, level 0 dB
    auto f = open<TInputForm>(0);
    EXPECT_EQ(f->displayTexts, (std::vector<QString>{" 18 dB", "  0 dB"}));
    EXPECT_EQ(pixel(f->button(TInputForm::Mic1)), TinySkin::lit());
    press(f->pots[0], 0);
    release(f->pots[0], 0);

    press(f->button(TInputForm::DigitalLeft), 2);
    release(f->button(TInputForm::DigitalLeft), 2);
    EXPECT_EQ(record.inputWord(), 0x00230000u);
    EXPECT_EQ(f->displayTexts[0], "---");
    EXPECT_FALSE(f->pots[0]->isEnabled());
    EXPECT_EQ(pixel(f->button(TInputForm::DigitalLeft)), TinySkin::lit());
    EXPECT_EQ(pixel(f->button(TInputForm::Mic1)), TinySkin::resting());

    // Keys still turn the disabled gain pot: 33 -> 53 is gain step 4.
    QTest::keyClick(f.get(), Qt::Key_PageUp);
    QTest::keyClick(f.get(), Qt::Key_PageUp);
    EXPECT_EQ(record.inputWord(), 0x00240000u);
    EXPECT_EQ(f->displayTexts[0], " 24 dB");

    press(f->button(TInputForm::Mic1), 2);
    release(f->button(TInputForm::Mic1), 2);
    EXPECT_EQ(record.inputWord(), 0x00040000u);
    EXPECT_EQ(f->displayTexts[0], " 24 dB");
    EXPECT_TRUE(f->pots[0]->isEnabled());

    press(f->button(TInputForm::Phantom), 2);
    release(f->button(TInputForm::Phantom), 2);
    EXPECT_EQ(record.inputWord(), 0x10040000u);
    EXPECT_EQ(chainRedraws, 1);
    QTest::keyClick(f.get(), Qt::Key_Space);  // no on/off switch here
    EXPECT_EQ(record.inputWord(), 0x10040000u);

    const auto frames = sent();
    ASSERT_EQ(frames.size(), 4u);  // the first Page Up (33 -> 43) stays on gain step 3: no frame
    for (const Sent& s : frames)
        EXPECT_TRUE(s.inputSet);
    EXPECT_EQ(frames[0].word, 0x00230000u);
    EXPECT_EQ(frames.back().word, 0x10040000u);
}

TEST_F(EditorWindow, PotEventsDuringASendAreDroppedNotQueued)
{
    // A unit that never answers keeps the first send waiting (one 500 ms window);
    // the moves and keys queued meanwhile run inside that wait and are dropped.
    comm.Repeat = 0;
    qorsim::Faults silent;
    silent.silent = true;
    sim.setFaults(silent);
    record.setModuleWord(11, 0x0A000064);
    auto f = open<TReverbForm>(0);
    EditorPot* pot = f->pots[1];
    press(pot, 0);
    for (int x = 1; x <= 20; ++x)
        QCoreApplication::postEvent(pot, new QMouseEvent(QEvent::MouseMove, QPointF(x, 5), pot->mapToGlobal(QPointF(x, 5)),
                                                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(f.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
    moveTo(pot, 30);
    QCoreApplication::processEvents();
    release(pot, 30);
    EXPECT_EQ(pot->position, 30);
    EXPECT_EQ(sim.framesReceived(), 1);
    EXPECT_EQ(f->def().value(1, record.moduleWord(11)), 30);
}

TEST_F(EditorWindow, NotConnectedChangesThePresetAndSendsNothing)
{
    gate.connected = false;
    record.setModuleWord(7, 0x00000A00);
    auto f = open<TCompForm>(0);
    press(f->pots[2], 0);
    moveTo(f->pots[2], 100);
    release(f->pots[2], 100);
    press(f->onOffSwitch, 2);
    release(f->onOffSwitch, 2);
    QTest::keyClick(f.get(), Qt::Key_Left);
    EXPECT_EQ(record.moduleWord(7), 0x14C00A00u);  // gain 19 after one step down, on
    EXPECT_EQ(f->displayTexts[2], " 19 dB");
    EXPECT_TRUE(sim.transcript().empty());
}

TEST_F(EditorWindow, WindowIsDraggedByItsTopStripOnly)
{
    auto f = open<TCompForm>(0);
    const QPoint start = f->pos();
    press(f->background, 0);  // (0, 5)
    moveTo(f->background, 10, 15);
    release(f->background, 10);
    EXPECT_EQ(f->pos(), start + QPoint(10, 10));

    QTest::mousePress(f->background, Qt::LeftButton, {}, QPoint(0, 0));  // grab point 0: no drag
    QTest::mouseMove(f->background, QPoint(30, 30));
    QTest::mouseRelease(f->background, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mousePress(f->background, Qt::RightButton, {}, QPoint(50, 33));  // below the strip
    QTest::mouseMove(f->background, QPoint(80, 80));
    QTest::mouseRelease(f->background, Qt::RightButton, {}, QPoint(80, 80));
    EXPECT_EQ(f->pos(), start + QPoint(10, 10));
}

// One step of pot 1 of every editor: the frame's block, slot and word.
struct FrameCase {
    std::function<std::unique_ptr<TEditorForm>(const QString&, EditorHost&)> make;
    int eqBand;      // 0: not the equaliser
    int wordIndex;   // 20: input word
    int block;       // -1: InputSet
    int slotAdd;
};

template <class F>
std::unique_ptr<TEditorForm> make(const QString& ini, EditorHost& h)
{
    return std::make_unique<F>(ini, h);
}

TEST_F(EditorWindow, EveryEditorSendsItsWordToItsBlockAndSlot)
{
    const FrameCase cases[] = {
        {make<TAGCForm>, 0, 5, 28, 0},      {make<TCompForm>, 0, 7, 26, 0},   {make<TDeesForm>, 0, 8, 27, 0},
        {make<TExpanderForm>, 0, 6, 26, 0}, {make<TLimForm>, 0, 19, 20, 3},   {make<TEQForm>, 14, 4, 25, 0},
        {make<TSubForm>, 0, 0, 31, 0},      {make<TDelayForm>, 0, 10, 32, 3}, {make<TReverbForm>, 0, 11, 29, 3},
        {make<TInputForm>, 0, 20, -1, 0},
    };
    for (const FrameCase& c : cases) {
        qor::ResetPreset(record);
        auto f = c.make(skin->iniPath(), host);
        SCOPED_TRACE(f->def().formName);
        ASSERT_TRUE(f->skinOk());
        if (c.eqBand)
            static_cast<TEQForm*>(f.get())->setBand(c.eqBand);
        f->bind(&record, 7);
        f->show();
        sim.clearTranscript();
        const uint32_t before = f->word();
        const int p = std::min(100, f->pots[0]->position + 50);
        press(f->pots[0], 0);
        moveTo(f->pots[0], 50);
        release(f->pots[0], 50);
        const uint32_t w = c.wordIndex == 20 ? record.inputWord() : record.moduleWord(c.wordIndex);
        EXPECT_EQ(w, f->def().moved(0, before, p));
        const auto frames = sent();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].inputSet, c.block < 0);
        if (c.block >= 0) {
            EXPECT_EQ(frames[0].block, c.block);
            EXPECT_EQ(frames[0].slot, 7 + c.slotAdd);
        }
        EXPECT_EQ(frames[0].word, w);
        f->hide();
    }
}

TEST_F(EditorWindow, ControlsArePlacedFromTheSkinSection)
{
    skin = std::make_unique<TinySkin>(1, "[compform]\r\nposition=40,30\r\npot1_position=100,60\r\n"
                                         "disp2_position=10,20,59,39\r\nclose_position=1,2,3,4\r\n");
    ASSERT_TRUE(loadKnobStrip(skin->iniPath(), host));
    auto f = open<TCompForm>(0);
    EXPECT_EQ(f->pos(), QPoint(40, 30));
    EXPECT_EQ(f->size(), QSize(TinySkin::Width, TinySkin::Height));
    EXPECT_EQ(f->pots[0]->geometry(), QRect(100, 60, TinySkin::KnobSide, TinySkin::KnobSide));
    EXPECT_EQ(f->pots[1]->geometry().topLeft(), QPoint(21, 108));  // default
    EXPECT_EQ(f->displays[1]->geometry(), QRect(10, 20, 50, 20));
    EXPECT_EQ(f->closeButton->geometry(), QRect(1, 2, 3, 3));
    EXPECT_EQ(f->closeButton->toolTip(), "Close!");
}

TEST_F(EditorWindow, BrokenSkinIsReportedByEveryEditor)
{
    TinySkin empty(1, QString(), false);
    TModuleEditors editors(empty.iniPath(), host, [this] { return &record; }, [] { return 0; });
    EXPECT_FALSE(editors.skinOk());
    ASSERT_EQ(brokenMessages.size(), 10);
    EXPECT_EQ(brokenMessages[0], qor::BrokenSkinMessage);
}

TEST_F(EditorWindow, EditorSetOpensTheEditorOfAKind)
{
    TModuleEditors editors(skin->iniPath(), host, [this] { return &record; }, [] { return 9; });
    ASSERT_TRUE(editors.skinOk());
    EXPECT_EQ(editors.editorFor(qor::ModPhase), nullptr);
    EXPECT_FALSE(editors.open(qor::ModPhase));
    // The modal loop ends when the editor is closed.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(editors.eq->isVisible());
        EXPECT_EQ(editors.eq->band(), 13);
        // Its commands go to where the band is in the record, not to the slot clicked.
        EXPECT_EQ(record.chain(editors.eq->slot()), qor::ModEq3);
        QTest::keyClick(editors.eq.get(), Qt::Key_Escape);
    });
    EXPECT_TRUE(editors.open(qor::ModEq3));
    EXPECT_FALSE(editors.eq->isVisible());
}

// The editors' skin keys and defaults agree with the skin model's list.
TEST(EditorSkinKeys, MatchTheSkinModel)
{
    for (const EditorDef* s : allEditorDefs()) {
        SCOPED_TRACE(s->section);
        std::vector<std::pair<std::string, std::string>> mine;
        for (const RectKey& k : s->rectsBefore) mine.emplace_back(k.key, k.rectDefault);
        mine.emplace_back("close_position", s->closeDefault);
        if (s->onoffDefault) mine.emplace_back("onoff_position", s->onoffDefault);
        for (const RectKey& k : s->buttons) mine.emplace_back(k.key, k.rectDefault);
        for (size_t i = 0; i < s->pots.size(); ++i)
            mine.emplace_back("pot" + std::to_string(i + 1) + "_position", s->pots[i].positionDefault);
        for (size_t i = 0; i < s->displayDefaults.size(); ++i)
            mine.emplace_back("disp" + std::to_string(i + 1) + "_position", s->displayDefaults[i]);

        const qor::EditorSkinDef* theirs = qor::editorSkinDef(s->section);
        ASSERT_NE(theirs, nullptr);
        std::vector<std::pair<std::string, std::string>> model;
        for (const qor::EditorSkinKey& k : theirs->keys) model.emplace_back(k.key, k.def);
        EXPECT_EQ(mine, model);
        EXPECT_EQ(std::string(s->bmpUnselect), std::string(theirs->shortName) + "0.bmp");
        EXPECT_EQ(std::string(s->bmpSelect), std::string(theirs->shortName) + "1.bmp");
    }
}

} // namespace
