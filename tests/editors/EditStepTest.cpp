// What the editors report as one undoable step, and that the panel's keys for undo,
// redo and compare reach it from an editor. No unit: the host has no link gate.
#include "TinySkin.h"

#include "presets/PresetRecord.h"
#include "remote/editors/Comp.h"
#include "modules/EditorDef.h"
#include "remote/editors/Eq.h"
#include "remote/editors/Input.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qor::editors;

namespace {

// One call of the host's edited callback: the preset as it was before the step, and the block,
// slot and word index of the change.
struct Step {
    qor::PresetRecord before;
    int block, slot, wordIndex;
};

class EditSteps : public ::testing::Test {
public:
    void SetUp() override
    {
        // The record is reset first, so every test starts from the module defaults. The callbacks
        // capture this, so they refer to this fixture's record, steps and keys.
        qor::ResetPreset(record);
        // Writes from an editor land straight in the record, so the record shows the result of
        // every gesture.
        host.write = [this](int wordIndex, uint32_t word) { record.setWord(wordIndex, word); };
        host.edited = [this](const qor::PresetRecord& before, int block, int slot, int wordIndex) {
            steps.push_back({before, block, slot, wordIndex});
        };
        host.undo = [this] { keys << "undo"; };
        host.redo = [this] { keys << "redo"; };
        host.compare = [this] { keys << "compare"; };
        host.readOnly = [this] { return readOnly; };
        // The knob strip must load from the skin before any form is built, or the test stops here.
        ASSERT_TRUE(loadKnobStrip(skin.iniPath(), host));
    }
    template <class Form>
    std::unique_ptr<Form> open(int slot)
    {
        auto f = std::make_unique<Form>(skin.iniPath(), host);
        // The form is bound to the record and slot before it is shown, so it opens on the record's
        // current values.
        f->bind(&record, slot);
        f->show();
        return f;
    }
    static void drag(QWidget* pot, std::initializer_list<int> xs)
    {
        // The press is at x 0 and every move and the release keep y at 5. The release is at the
        // last x given, or at 0 when no moves are given, which makes a press and release in place.
        QTest::mousePress(pot, Qt::LeftButton, {}, QPoint(0, 5));
        for (int x : xs)
            QTest::mouseMove(pot, QPoint(x, 5));
        QTest::mouseRelease(pot, Qt::LeftButton, {}, QPoint(xs.size() ? *(xs.end() - 1) : 0, 5));
    }

    TinySkin skin;
    EditorHost host;
    qor::PresetRecord record;
    std::vector<Step> steps;
    QStringList keys;
    bool readOnly = false;
};

TEST_F(EditSteps, OneStepPerGestureKeyAndSwitch)
{
    struct Case {
        const char* what;
        std::function<void(EditSteps&)> act;
        size_t steps;
        // These three fields are compared only when at least one step is expected.
        int block, slot, wordIndex;  // of the last step
    };
    const Case cases[] = {
        {"knob dragged over many moves",
         [](EditSteps& t) {
             auto f = t.open<TCompForm>(10);
             drag(f->pots[0], {5, 10, 20, 30});
         },
         1, 26, 10, 7},
        {"two Page Up keys after a press",
         [](EditSteps& t) {
             auto f = t.open<TCompForm>(10);
             drag(f->pots[0], {});
             QTest::keyClick(f.get(), Qt::Key_PageUp);
             QTest::keyClick(f.get(), Qt::Key_PageUp);
         },
         2, 26, 10, 7},
        {"on/off by Space", [](EditSteps& t) { QTest::keyClick(t.open<TCompForm>(4).get(), Qt::Key_Space); }, 1, 26, 4,
         7},
        {"equaliser type button",
         [](EditSteps& t) {
             auto f = t.open<TEQForm>(5);
             f->setBand(12);
             f->TypeMouseDown(EqHighShelf, Qt::LeftButton);
         },
         1, 25, 5, 2},
        {"input source button",
         [](EditSteps& t) { t.open<TInputForm>(0)->SourceMouseDown(TInputForm::Mic2, Qt::LeftButton); }, 1, -1, 0,
         InputWordIndex},
        {"knob pressed and released in place", [](EditSteps& t) { drag(t.open<TCompForm>(10)->pots[0], {}); }, 0, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        // Each case starts from the module defaults and an empty step list. The form made inside
        // act is destroyed when act returns.
        qor::ResetPreset(record);
        const qor::PresetRecord start = record;
        steps.clear();
        c.act(*this);
        ASSERT_EQ(steps.size(), c.steps) << c.what;
        if (steps.empty())
            continue;
        // The first step's snapshot must equal the record before any write, so undoing that step
        // restores the starting preset.
        EXPECT_EQ(steps.front().before, start) << c.what;
        EXPECT_NE(record, start) << c.what;
        EXPECT_EQ(steps.back().block, c.block) << c.what;
        EXPECT_EQ(steps.back().slot, c.slot) << c.what;
        EXPECT_EQ(steps.back().wordIndex, c.wordIndex) << c.what;
    }
}

TEST_F(EditSteps, ReadOnlyWhileTheStoredPresetPlays)
{
    // With the host reporting read-only, none of a drag, an arrow key or Space may write to the
    // record or report a step.
    readOnly = true;
    auto f = open<TCompForm>(10);
    const qor::PresetRecord start = record;
    drag(f->pots[0], {10, 30});
    QTest::keyClick(f.get(), Qt::Key_Up);
    QTest::keyClick(f.get(), Qt::Key_Space);
    EXPECT_EQ(record, start);
    EXPECT_TRUE(steps.empty());
}

TEST_F(EditSteps, UndoRedoAndCompareKeysReachTheHost)
{
    auto f = open<TCompForm>(10);
    // Ctrl+Z is undo, while Ctrl+Shift+Z and Ctrl+Y are both redo, and F2 is compare. The form
    // must stay open after all of them.
    QTest::keyClick(f.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(f.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(f.get(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(f.get(), Qt::Key_F2);
    QTest::keyClick(f.get(), Qt::Key_Z);  // a plain Z is no undo
    EXPECT_EQ(keys, QStringList({"undo", "redo", "redo", "compare"}));
    EXPECT_TRUE(f->isVisible());
}

} // namespace
