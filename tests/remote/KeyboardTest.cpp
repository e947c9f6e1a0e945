// The remote panel without a mouse, and what a screen reader finds in it: keys driven
// into the real windows offscreen, what reached the unit read from the simulator's
// transcript, names and roles read back through QAccessible.
#include "PanelRig.h"
#include "TestSkin.h"
#include "tests/AccessibleTree.h"

#include "presets/PresetRecord.h"
#include "remote/ListCursor.h"
#include "remote/editors/EditorControls.h"
#include "remote/editors/EditorForm.h"
#include "support/FocusFrame.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using qor::presetlist::CursorMove;
using qor::presetlist::ListCursor;
using KeyStop = TTLQForm::KeyStop;

// ---------------------------------------------------------------- the list's mark, headless

TEST(ListCursor, MovesAndScrollsOnlyAsFarAsNeeded)
{
    struct Case {
        ListCursor from;
        CursorMove move;
        ListCursor to;
    } cases[] = {
        {{0, 0}, CursorMove::Up, {0, 0}},          // stops at the top
        {{5, 0}, CursorMove::Down, {6, 0}},
        {{16, 0}, CursorMove::Down, {17, 1}},       // past the last internal row: scrolls one
        {{17, 1}, CursorMove::Up, {16, 1}},         // still in view: no scroll
        {{1, 1}, CursorMove::Up, {0, 0}},
        {{0, 0}, CursorMove::PageDown, {17, 1}},
        {{90, 74}, CursorMove::PageDown, {102, 74}},  // into the card rows, which are always in view
        {{99, 83}, CursorMove::Down, {100, 83}},    // preset 100, then card A
        {{100, 83}, CursorMove::Up, {99, 83}},
        {{100, 0}, CursorMove::Up, {99, 83}},       // from card A back to preset 100, scrolled into view
        {{102, 0}, CursorMove::Down, {102, 0}},     // stops at card C
        {{40, 30}, CursorMove::PageUp, {23, 23}},
        {{40, 30}, CursorMove::Home, {0, 0}},
        {{40, 30}, CursorMove::End, {102, 30}},
    };
    for (const Case& c : cases) {
        const ListCursor got = qor::presetlist::moveCursor(c.from, c.move);
        EXPECT_EQ(got.position, c.to.position) << c.from.position << "," << c.from.listOffset << " move " << int(c.move);
        EXPECT_EQ(got.listOffset, c.to.listOffset) << c.from.position << "," << c.from.listOffset << " move "
                                                   << int(c.move);
    }
}

TEST(ListCursor, RowsAndRecordsOfPositions)
{
    EXPECT_EQ(qor::presetlist::rowOfPosition(20, 10), 10);
    EXPECT_EQ(qor::presetlist::rowOfPosition(9, 10), -1);   // scrolled out above
    EXPECT_EQ(qor::presetlist::rowOfPosition(27, 10), -1);  // and below
    EXPECT_EQ(qor::presetlist::rowOfPosition(101, 50), 18);
    EXPECT_EQ(qor::presetlist::positionOfRow(19, 50), 102);
    EXPECT_EQ(qor::presetlist::positionOfRecord(0), 0);     // preset 1
    EXPECT_EQ(qor::presetlist::positionOfRecord(1), 50);    // preset 51
    EXPECT_EQ(qor::presetlist::positionOfRecord(99), 99);   // preset 100
    EXPECT_EQ(qor::presetlist::positionOfRecord(102), 101); // card B
    EXPECT_EQ(qor::presetlist::positionOfRecord(103), -1);  // a spare half
    EXPECT_EQ(qor::presetlist::positionOfRecord(-1), -1);
}

// ---------------------------------------------------------------- the panel's keys

class KeyDialogs : public RigDialogs {
public:
    bool chooseFile(QWidget*, bool save, QString&, int&) override
    {
        files << (save ? "save" : "open");
        return false;  // cancelled
    }
    bool warnOk(TWarnOkForm&) override
    {
        ++warnings;
        return false;
    }
    bool openDocument(const QString& path) override
    {
        opened << path;
        return false;
    }
    QStringList files, opened;
    int warnings = 0;
};

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

class PanelKeys : public ::testing::Test, protected PanelRigWith<KeyDialogs> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    void TearDown() override { stop(); }

    void keys(const std::vector<Key>& ks)
    {
        for (const Key& k : ks)
            QTest::keyClick(w, k.key, k.mods);
    }
    // The pixel just outside the left edge of a control, where the focus frame lies.
    QColor besideOf(QWidget* c) { return w->grab().toImage().pixelColor(c->x() - 1, c->y() + c->height() / 2); }
};

TEST(PanelListKeys, MoveTheMarkAndOnlyEnterPlays)
{
    const Key up{Qt::Key_Up}, down{Qt::Key_Down}, pgUp{Qt::Key_PageUp}, pgDn{Qt::Key_PageDown}, home{Qt::Key_Home},
        end{Qt::Key_End}, ret{Qt::Key_Return}, enter{Qt::Key_Enter}, space{Qt::Key_Space}, left{Qt::Key_Left},
        right{Qt::Key_Right};
    struct Case {
        const char* name;
        int startRow;  // clicked first; -1: none
        std::vector<Key> keys;
        int mark, offset;
        int current;       // record selected afterwards
        bool activation;   // an activation reached the unit; otherwise nothing did
    } cases[] = {
        {"the first arrow shows the mark on the top row", -1, {down}, 0, 0, -1, false},
        {"arrows move it", -1, {down, down, down, up}, 1, 0, -1, false},
        {"past the last row the list scrolls", -1, std::vector<Key>(18, down), 17, 1, -1, false},
        {"pages", -1, {down, pgDn, pgDn, pgUp}, 17, 17, -1, false},
        {"end is card C, the rows stay", -1, {end}, 102, 0, -1, false},
        {"home goes back to the top", -1, {pgDn, pgDn, pgDn, home}, 0, 0, -1, false},
        {"left, right and space do nothing in the list", -1, {down, left, right, space}, 0, 0, -1, false},
        {"enter plays the marked preset", -1, {down, down, down, ret}, 2, 0, 4, true},
        {"keypad enter too", -1, {down, enter}, 0, 0, 0, true},
        {"enter on a scrolled-in preset", -1, {down, pgDn, ret}, 17, 1, 34, true},
        {"enter on a card preset", -1, {end, up, ret}, 101, 0, 102, true},
        {"the mark starts at the current preset", 5, {down, down}, 6, 0, 10, false},
        {"enter on the current preset sends nothing", 5, {down, ret}, 5, 0, 10, false},
    };
    for (const Case& c : cases) {
        // A fresh panel each time: the keyboard's place is part of what is tested.
        using Rig = PanelRigWith<KeyDialogs>;
        Rig rig;
        ASSERT_NO_FATAL_FAILURE(rig.start());
        TTLQForm* w = rig.w;
        if (c.startRow >= 0) {
            Rig::click(w->presetRows[c.startRow]);
            rig.takeReceived();
        }
        for (const Key& k : c.keys)
            QTest::keyClick(w, k.key, k.mods);
        EXPECT_EQ(w->keyStop(), KeyStop::List) << c.name;
        EXPECT_EQ(w->listMark(), c.mark) << c.name;
        EXPECT_EQ(w->model.memory.listOffset, c.offset) << c.name;
        EXPECT_EQ(w->model.memory.currentPreset, c.current) << c.name;
        const auto frames = rig.takeReceived();
        if (c.activation) {
            ASSERT_FALSE(frames.empty()) << c.name;
            EXPECT_EQ(frames.back().toHex(' '), "51") << c.name;  // the whole activation went out
        } else {
            EXPECT_TRUE(frames.empty()) << c.name;
        }
        // The frame is around the marked row, which is in view.
        const int row = qor::presetlist::rowOfPosition(c.mark, c.offset);
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(w->keyTarget(), w->presetRows[row]) << c.name;
        const QWidget* marked = w->presetRows[row];
        EXPECT_EQ(w->grab().toImage().pixelColor(marked->x() - 1, marked->y() + 6), qor::FocusFrame::Colour) << c.name;
        EXPECT_TRUE(rig.dialogs.messages.empty()) << c.name;
    }
}

TEST_F(PanelKeys, KeysGoOnFromWhereTheMouseClicked)
{
    keys({{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}});
    ASSERT_EQ(w->listMark(), 2);
    selectRow(7);
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(w->listMark(), 8);
    EXPECT_EQ(w->keyTarget(), w->presetRows[8]);
    keys(std::vector<Key>(7, {Qt::Key_Tab}));  // round to the module row
    ASSERT_EQ(w->keyStop(), KeyStop::Modules);
    click(w->moduleImages[4], testskin::dragPoint());
    EXPECT_EQ(w->keyTarget(), w->moduleImages[4]);
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(w->keyModule(), 5);
    EXPECT_TRUE(takeReceived().empty());
}

TEST_F(PanelKeys, TabGoesRoundTheButtonsTheNameTheModulesAndTheList)
{
    // Nothing is framed before the keyboard is used.
    EXPECT_EQ(w->keyTarget(), nullptr);
    EXPECT_NE(besideOf(w->loadQorButton), qor::FocusFrame::Colour);
    const std::vector<QWidget*> order = {w->loadQorButton, w->saveQorButton, w->loadDiskButton, w->saveDiskButton,
                                         w->saveCardButton, w->nameLabel, w->moduleImages[0], w->presetRows[0]};
    for (QWidget* expected : order) {
        QTest::keyClick(w, Qt::Key_Tab);
        EXPECT_EQ(w->keyTarget(), expected);
        EXPECT_EQ(besideOf(expected), qor::FocusFrame::Colour);
    }
    QTest::keyClick(w, Qt::Key_Tab);
    EXPECT_EQ(w->keyTarget(), order.front());  // round again
    EXPECT_NE(besideOf(order.back()), qor::FocusFrame::Colour);  // one frame at a time
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        QTest::keyClick(w, Qt::Key_Backtab);
        EXPECT_EQ(w->keyTarget(), *it);
    }
    QTest::keyClick(w, Qt::Key_Tab, Qt::ShiftModifier);  // Shift+Tab as some keyboards send it
    EXPECT_EQ(w->keyTarget(), order.back());
    // The framed control holds the focus, which is what a screen reader follows.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    {
        QTest::keyClick(w, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order.front());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // Tab from the focused control goes on
        EXPECT_EQ(QApplication::focusWidget(), order[1]);
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(order[1])->state().focused);
    }
    EXPECT_TRUE(takeReceived().empty());
}

TEST_F(PanelKeys, EnterAndSpacePressTheFramedButton)
{
    // SAVE TO UNIT: the transfer talks to the unit (the list as if loaded, so no
    // question about placeholders comes first).
    w->model.marks.markStored(qor::PresetCoverage::Internal);
    keys({{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Return}});
    EXPECT_EQ(w->keyTarget(), w->saveQorButton);
    EXPECT_FALSE(takeReceived().empty());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.join("\n").toStdString();
    // SAVE TO FILE with Space: the file dialog is asked, the unit hears nothing.
    keys({{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Space}});
    EXPECT_EQ(w->keyTarget(), w->saveDiskButton);
    EXPECT_EQ(dialogs.files, QStringList{"save"});
    EXPECT_TRUE(takeReceived().empty());
}

TEST_F(PanelKeys, NameFieldRenamesWithoutAMouse)
{
    keys(std::vector<Key>(6, {Qt::Key_Tab}));
    ASSERT_EQ(w->keyTarget(), w->nameLabel);
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(w->nameEdit->isVisible());  // no preset: nothing to rename, as with the button
    selectRow(0);
    QTest::keyClick(w, Qt::Key_Space);
    ASSERT_TRUE(w->nameEdit->isVisible());
    QTest::keyClicks(w->nameEdit, "NEWS");
    QTest::keyClick(w->nameEdit, Qt::Key_Return);
    EXPECT_FALSE(w->nameEdit->isVisible());
    EXPECT_EQ(w->model.memory.presets[0].name(), "NEWS");
    // Tab out of the box takes the name as a press elsewhere does, and moves on.
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_TRUE(w->nameEdit->isVisible());
    w->nameEdit->setText("NEWS 2");
    QTest::keyClick(w->nameEdit, Qt::Key_Tab);
    EXPECT_FALSE(w->nameEdit->isVisible());
    EXPECT_EQ(w->model.memory.presets[0].name(), "NEWS 2");
    EXPECT_EQ(w->keyTarget(), w->moduleImages[0]);
    EXPECT_TRUE(takeReceived().empty());  // a new name reaches the unit only with a save
}

TEST_F(PanelKeys, ModuleRowChoosesSwitchesAndOpensEditors)
{
    selectRow(0);  // the default chain: phase in slot 2, compressor in slot 10
    keys(std::vector<Key>(7, {Qt::Key_Tab}));
    ASSERT_EQ(w->keyStop(), KeyStop::Modules);
    EXPECT_EQ(w->keyModule(), 0);
    QTest::keyClick(w, Qt::Key_Left);
    EXPECT_EQ(w->keyModule(), 0);  // stops at the ends
    keys({{Qt::Key_Right}, {Qt::Key_Right}});
    EXPECT_EQ(w->keyTarget(), w->moduleImages[2]);
    EXPECT_EQ(besideOf(w->moduleImages[2]), qor::FocusFrame::Colour);
    EXPECT_TRUE(takeReceived().empty());  // choosing sends nothing

    // Space switches the phase on: its warning first, then block 30 for slot 2.
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(dialogs.warnings, 1);
    const uint32_t on = w->model.memory.presets[0].moduleWord(9);
    EXPECT_TRUE(on & qor::ModuleOnBit);
    auto frames = takeReceived();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].left(5).toHex(' '), "73 02 80 78 02");
    // The panel's own keys still work: Ctrl+Z takes the switch back and tells the unit.
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(w->model.memory.presets[0].moduleWord(9) & qor::ModuleOnBit);
    frames = takeReceived();
    ASSERT_EQ(frames.size(), 1u);
    QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(w->model.memory.presets[0].moduleWord(9) & qor::ModuleOnBit);
    takeReceived();
    QTest::keyClick(w, Qt::Key_F2);  // compare with the stored preset
    EXPECT_TRUE(w->model.comparing());
    QTest::keyClick(w, Qt::Key_F2);
    EXPECT_FALSE(w->model.comparing());
    takeReceived();
    QTest::keyClick(w, Qt::Key_F1);
    EXPECT_EQ(dialogs.opened.size(), 1);

    // Enter opens the module's editor, as a click on its edit area does.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(w->keyModule(), 13);
    keys({{Qt::Key_Left}, {Qt::Key_Left}, {Qt::Key_Left}});
    QString opened;
    QTimer::singleShot(0, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            opened = m->metaObject()->className();
            m->close();
        }
    });
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(opened, "qor::editors::TCompForm");
    EXPECT_EQ(w->slotClicked, 10);
    EXPECT_TRUE(takeReceived().empty());
}

TEST_F(PanelKeys, ModuleKeysDoNothingUnderTheCover)
{
    selectRow(0);
    w->setUnitConnected(false);  // the unit went away: the row is covered again
    ASSERT_TRUE(w->inactiveCover->isVisible());
    keys(std::vector<Key>(7, {Qt::Key_Tab}));
    keys({{Qt::Key_Right}, {Qt::Key_Right}});
    const qor::PresetRecord before = w->model.memory.presets[0];
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            opened = true;
            m->close();
        }
    });
    keys({{Qt::Key_Space}, {Qt::Key_Left}, {Qt::Key_Return}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(w->model.memory.presets[0] == before);
    EXPECT_EQ(dialogs.warnings, 0);
    EXPECT_TRUE(takeReceived().empty());
}

TEST_F(PanelKeys, KeysWaitLikeClicksWhileAnActionRuns)
{
    {
        SessionToken running = SessionToken::take(w->session.comm);
        ASSERT_TRUE(running);
        keys({{Qt::Key_Down}, {Qt::Key_Return}, {Qt::Key_Tab}, {Qt::Key_Space}, {Qt::Key_End}});
        EXPECT_EQ(w->keyStop(), KeyStop::None);
        EXPECT_EQ(w->model.memory.currentPreset, -1);
        EXPECT_TRUE(takeReceived().empty());
    }
    keys({{Qt::Key_Down}, {Qt::Key_Return}});
    EXPECT_EQ(w->model.memory.currentPreset, 0);
    EXPECT_FALSE(takeReceived().empty());
}

TEST_F(PanelKeys, EditorWithoutAMouse)
{
    selectRow(0);
    keys(std::vector<Key>(7, {Qt::Key_Tab}));
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(w, Qt::Key_Right);
    ASSERT_EQ(w->keyModule(), 10);  // the compressor
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* e = qobject_cast<qor::editors::TEditorForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(e);
        ran = true;
        const uint32_t before = e->word();
        const Qt::Key knobKeys[] = {Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_PageUp,
                                    Qt::Key_PageDown};
        // No knob in hand yet: the knob keys turn nothing and send nothing.
        for (Qt::Key k : knobKeys)
            QTest::keyClick(e, k);
        EXPECT_EQ(e->word(), before);
        EXPECT_TRUE(takeReceived().empty());

        // Tab takes the first knob, framed; each knob key sends its word once.
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(e->keyControl(), e->pots[0]);
        EXPECT_EQ(e->lastKnob(), e->pots[0]);
        const QImage shot = e->grab().toImage();
        EXPECT_EQ(shot.pixelColor(e->pots[0]->x() - 1, e->pots[0]->y() + 5), qor::FocusFrame::Colour);
        // (A step that leaves the word as it was sends nothing.)
        for (Qt::Key k : knobKeys) {
            const uint32_t was = e->word();
            QTest::keyClick(e, k);
            const auto frames = takeReceived();
            EXPECT_EQ(frames.size(), e->word() != was ? 1u : 0u) << k;
            if (frames.size() == 1)
                EXPECT_EQ(frames[0].left(5).toHex(' '), "73 02 80 68 0a") << k;  // block 26, slot 10
            if (k == Qt::Key_PageUp) {
                EXPECT_NE(e->word(), before);  // ten steps always reach another value
            }
        }

        // Shift+Tab from the first knob goes round to the close button; Tab back.
        QTest::keyClick(e, Qt::Key_Backtab);
        EXPECT_EQ(e->keyControl(), e->closeButton);
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(e->keyControl(), e->pots[0]);

        // After the knobs the switch: Space turns the module on.
        for (size_t i = 0; i < e->pots.size(); ++i)
            QTest::keyClick(e, Qt::Key_Tab);
        ASSERT_EQ(e->keyControl(), e->onOffSwitch);
        const bool wasOn = e->word() & qor::ModuleOnBit;
        QTest::keyClick(e, Qt::Key_Space);
        EXPECT_NE(bool(e->word() & qor::ModuleOnBit), wasOn);
        EXPECT_EQ(takeReceived().size(), 1u);

        // Then the close button: Enter closes the editor.
        QTest::keyClick(e, Qt::Key_Tab);
        ASSERT_EQ(e->keyControl(), e->closeButton);
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_FALSE(e->isVisible());
        if (e->isVisible())
            e->close();
    });
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PanelKeys, EqualiserTypeButtonsAnswerEnter)
{
    selectRow(0);
    keys(std::vector<Key>(7, {Qt::Key_Tab}));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(w, Qt::Key_Right);  // slot 5: an equaliser band
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* e = qobject_cast<qor::editors::TEditorForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(e);
        ran = true;
        // Knobs, switch, then the bell, high shelf and low shelf buttons.
        for (size_t i = 0; i < e->pots.size() + 4; ++i)
            QTest::keyClick(e, Qt::Key_Tab);
        ASSERT_EQ(e->keyControl(), e->buttons[2]);
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(int(qor::editors::EqTypeField.get(e->word())), int(qor::editors::EqLowShelf));
        EXPECT_EQ(takeReceived().size(), 1u);
        QTest::keyClick(e, Qt::Key_Escape);
        if (e->isVisible())
            e->close();
    });
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(ran);
}

// ---------------------------------------------------------------- screen readers

TEST_F(PanelKeys, ScreenReaderFindsEveryRowButtonAndModule)
{
    selectRow(2);  // preset 3 plays
    w->model.memory.presets[0].setName("News");
    w->ShowPresetList();
    const auto tree = accessibleTree(w);
    auto found = [&](QWidget* c) {
        EXPECT_TRUE(tree.contains(c)) << c->metaObject()->className();
        return tree.value(c);
    };
    for (int i = 0; i < TTLQForm::PresetRows; ++i) {
        const AccessibleFound f = found(w->presetRows[i]);
        EXPECT_EQ(f.role, QAccessible::ListItem) << i;
        EXPECT_FALSE(f.name.isEmpty()) << i;
    }
    EXPECT_EQ(found(w->presetRows[0]).name, "1. News, changed");
    EXPECT_EQ(found(w->presetRows[2]).name, "3. PRESET 3, playing");
    EXPECT_TRUE(found(w->presetRows[2]).state.selected);
    EXPECT_EQ(found(w->presetRows[17]).name, "A. ");

    const struct {
        QWidget* button;
        const char* name;
    } buttons[] = {{w->loadQorButton, "LOAD FROM UNIT"}, {w->saveQorButton, "SAVE TO UNIT"},
                   {w->loadDiskButton, "OPEN FILE"},     {w->saveDiskButton, "SAVE TO FILE"},
                   {w->saveCardButton, "SAVE TO CARD"},  {w->exitButton, "EXIT"},
                   {w->infoButton, "ABOUT"},             {w->helpButton, "HELP"},
                   {w->nameEditButton, "RENAME"},        {w->copyButton, "COPY"},
                   {w->pasteButton, "PASTE"},            {w->scrollUpButton, "SCROLL UP"},
                   {w->scrollDownButton, "SCROLL DOWN"}};
    for (const auto& b : buttons) {
        const AccessibleFound f = found(b.button);
        EXPECT_EQ(f.role, QAccessible::Button) << b.name;
        EXPECT_EQ(f.name, b.name);
    }
    EXPECT_TRUE(found(w->pasteButton).state.disabled);  // nothing copied yet

    for (int i = 0; i < TTLQForm::ModuleSlots; ++i) {
        const AccessibleFound f = found(w->moduleImages[i]);
        EXPECT_EQ(f.role, QAccessible::Button) << i;
        EXPECT_FALSE(f.name.isEmpty()) << i;
    }
    EXPECT_EQ(found(w->moduleImages[0]).name, "Input");  // no switch, so no state
    EXPECT_EQ(found(w->moduleImages[2]).name, "Phase, off");
    EXPECT_TRUE(found(w->moduleImages[10]).name.startsWith("Compressor, "));
    EXPECT_EQ(found(w->nameLabel).name, "Preset 3: \"PRESET 3\"");
    EXPECT_EQ(found(w->waitbar).role, QAccessible::ProgressBar);

    // Names follow the panel: a module switched on says so.
    click(w->moduleImages[2], testskin::onOffPoint());
    takeReceived();
    EXPECT_EQ(accessibleTree(w).value(w->moduleImages[2]).name, "Phase, on");
}

TEST_F(PanelKeys, ScreenReaderFindsTheEditorsKnobsAndSwitches)
{
    selectRow(0);
    for (int slot : {10, 5, 0}) {  // compressor, an equaliser band, the input
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* e = qobject_cast<qor::editors::TEditorForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(e);
            ran = true;
            const auto tree = accessibleTree(e);
            EXPECT_FALSE(tree.value(e).name.isEmpty()) << slot;
            for (qor::editors::EditorPot* pot : e->pots) {
                ASSERT_TRUE(tree.contains(pot)) << slot;
                const AccessibleFound f = tree.value(pot);
                EXPECT_EQ(f.role, QAccessible::Slider) << slot;
                EXPECT_FALSE(f.name.isEmpty()) << slot;
                EXPECT_FALSE(f.value.isEmpty()) << slot << " " << f.name.toStdString();
                EXPECT_TRUE(f.hasValueInterface) << slot;
            }
            if (e->onOffSwitch) {
                const AccessibleFound f = tree.value(e->onOffSwitch);
                EXPECT_EQ(f.role, QAccessible::CheckBox) << slot;
                EXPECT_EQ(f.name, "On");
                EXPECT_TRUE(f.state.checkable);
                EXPECT_EQ(bool(f.state.checked), bool(e->word() & qor::ModuleOnBit)) << slot;
            }
            for (qor::editors::EditorControl* b : e->buttons) {
                const AccessibleFound f = tree.value(b);
                EXPECT_TRUE(f.role == QAccessible::RadioButton || f.role == QAccessible::CheckBox) << slot;
                EXPECT_FALSE(f.name.isEmpty()) << slot;
                EXPECT_TRUE(f.state.checkable) << slot;
            }
            EXPECT_EQ(tree.value(e->closeButton).name, "Close");
            if (slot == 10) {
                // The knob's value is what its display shows.
                const AccessibleFound ratio = tree.value(e->pots[0]);
                EXPECT_EQ(ratio.name, "Ratio");
                EXPECT_EQ(ratio.value, e->displayTexts[0]);
            }
            if (slot == 0) {
                EXPECT_EQ(tree.value(e->buttons[0]).name, "Source mic 1");
                EXPECT_EQ(tree.value(e->buttons[4]).name, "Phantom");
            }
            e->close();
        });
        click(w->moduleImages[slot], testskin::editPoint());
        EXPECT_TRUE(ran) << slot;
    }
}

} // namespace
