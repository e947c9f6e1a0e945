// The remote panel's main window, driven with real widgets offscreen, its Comm1 on a
// pseudo-terminal against the unit simulator: selection, scrolling, modules, transfers,
// names and the skin buttons.
#include "PanelFixture.h"

namespace {

using namespace paneltest;

// Drives the panel window through real mouse and key events, then checks four things: the model,
// the frames the unit simulator received, the pixels painted from the test skin and the dialogs
// the fixture recorded. Most tests select a row, clear the simulator transcript and then act, so
// received() holds only the frames that act sent. PanelOnDevicePath overrides byDevicePath to
// return true, so the session reaches the unit by the simulator's pseudo-terminal path. Its one
// test shows that selecting a row still activates a preset over that path.
class PanelOnDevicePath : public Panel {
protected:
    bool byDevicePath() const override { return true; }
};

TEST_F(PanelOnDevicePath, FindsTheUnitAndActivatesARow)
{
    // The session's device is the simulator's own pty path, not one found any other way.
    EXPECT_EQ(w->session.comm.Device, sim.ptyPath());
    selectRow(2);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->model.memory.currentPreset, 4);  // preset 3
    const auto frames = received();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().toHex(' '), "51");  // the whole activation went out
}

TEST_F(Panel, StartsIdleWithDefaultNamesAndTheModuleRowCovered)
{
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->size(), QSize(800, 400));
    // Rows 0 to 16 show the seventeen list presets at offset 0. Rows 17 to 19 hold the card
    // presets A, B and C, whose names start empty.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(w->presetRows[i]->shownText(), QString("%1. PRESET %1").arg(i + 1));
    EXPECT_EQ(w->presetRows[17]->shownText(), "A. ");
    EXPECT_EQ(w->presetRows[18]->shownText(), "B. ");
    EXPECT_EQ(w->presetRows[19]->shownText(), "C. ");
    EXPECT_EQ(w->model.memory.presets[1].name(), "PRESET 51");
    EXPECT_EQ(w->model.memory.presets[98].name(), "PRESET 50");
    // -1 means no preset is selected, and 255 in unitActivePreset means the unit has reported
    // none.
    EXPECT_EQ(w->model.memory.currentPreset, -1);
    EXPECT_EQ(w->model.memory.unitActivePreset[0], 255);
    // No row lit, the module row under the inactive picture, paste disabled, timer off.
    EXPECT_EQ(pixelOf(w, testskin::presetRow(0).center() + QPoint(80, 0)), testskin::Unselect);
    EXPECT_TRUE(w->inactiveCover->isVisible());
    EXPECT_EQ(pixelOf(w, testskin::device(3).center()), testskin::Inactive);
    EXPECT_FALSE(w->pasteButton->isEnabled());
    EXPECT_FALSE(w->PasteItem->isEnabled());
    EXPECT_FALSE(w->session.gate.keepAlive.running());
    EXPECT_FALSE(w->nameEdit->isVisible());
    // 100 is the top of the elevator's range, which matches list offset 0.
    EXPECT_EQ(w->elevator->y(), 100);
    EXPECT_EQ(program->aboutBox()->INIVersion->text(), "QOR.INI Version 1.20");
    EXPECT_TRUE(received().empty());  // nothing read from the unit at start-up
}

TEST_F(Panel, SelectingARowActivatesItOnceAndUncoversTheModules)
{
    selectRow(2);
    EXPECT_EQ(w->model.memory.currentPreset, 4);  // preset 3
    const auto frames = received();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().toHex(' '), "73 02 80 0c 00 00 40 00 00 04");  // block 3, 0x40000004
    EXPECT_EQ(frames.back().toHex(' '), "51");                            // unit 2.16: ActivationEnd
    EXPECT_FALSE(w->inactiveCover->isVisible());
    EXPECT_EQ(pixelOf(w, testskin::presetRow(2).center() + QPoint(80, 0)), testskin::Select);
    EXPECT_EQ(w->nameLabel->shownText(), "Preset 3: \"PRESET 3\"");

    // With the transcript cleared, the second press on the same row shows that reselecting the
    // current preset sends nothing.
    sim.clearTranscript();
    selectRow(2);
    EXPECT_TRUE(received().empty());
}

TEST_F(Panel, CardRowSelectsCardPreset)
{
    selectRow(18);
    // Row 18 is card preset B, which is record 102, and its empty name shows as "".
    EXPECT_EQ(w->model.memory.currentPreset, 102);
    EXPECT_EQ(w->nameLabel->shownText(), "Preset B: \"\"");
}

TEST_F(Panel, ScrollButtonsStopAtBothEndsAndPlaceTheElevator)
{
    click(w->scrollUpButton);
    // Scrolling up at offset 0 stays at 0 rather than going negative.
    EXPECT_EQ(w->model.memory.listOffset, 0);
    for (int i = 0; i < 90; ++i)
        click(w->scrollDownButton);
    // 100 presets with 17 visible rows give a maximum offset of 100 - 17 = 83, so ninety clicks
    // stop there and row 0 shows preset 84.
    EXPECT_EQ(w->model.memory.listOffset, 83);
    EXPECT_EQ(w->presetRows[0]->shownText(), "84. PRESET 84");
    EXPECT_EQ(w->presetRows[16]->shownText(), "100. PRESET 100");
    EXPECT_EQ(w->elevator->y(), 281);  // ymaxmin 100,300 with a 20-pixel elevator
    for (int i = 0; i < 43; ++i)
        click(w->scrollUpButton);
    // 83 - 43 = 40.
    EXPECT_EQ(w->model.memory.listOffset, 40);
    EXPECT_EQ(w->elevator->y(), 187);  // 100 + 40 * 181 / 83
}

TEST_F(Panel, ElevatorDragMovesTheListInWholeRows)
{
    struct Case {
        int dy;
        int offset;
        int top;
    } cases[] = {{88, 40, 187}, {87, 39, 185}, {500, 83, 281}, {-50, 0, 100}, {0, 0, 100}};
    for (const auto& c : cases) {
        // Each case starts from the top so the offsets do not build up.
        w->model.scrollTo(0);
        const QPoint grab(5, 5);
        const QPoint start = w->elevator->pos() + grab;
        QTest::mousePress(w->elevator, Qt::LeftButton, Qt::NoModifier, grab);
        const QPoint to = start + QPoint(0, c.dy);
        // Positions are mapped into the elevator's coordinates at its current place, because the
        // elevator moves while it is dragged.
        QTest::mouseMove(w->elevator, to - w->elevator->pos());
        QTest::mouseRelease(w->elevator, Qt::LeftButton, Qt::NoModifier, to - w->elevator->pos());
        EXPECT_EQ(w->model.memory.listOffset, c.offset) << "dy " << c.dy;
        EXPECT_EQ(w->elevator->y(), c.top) << "dy " << c.dy;
    }
}

TEST_F(Panel, DragAndDropMovesAModuleAndBack)
{
    selectRow(0);
    // The first 14 chain entries of record 0, in slot order.
    auto chain = [&] {
        QList<int> c;
        for (int i = 0; i < 14; ++i)
            c << w->model.memory.presets[0].chain(i);
        return c;
    };
    const QList<int> start = {10, 4, 5, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9, 15};
    ASSERT_EQ(chain(), start);
    auto drag = [&](int from, int to) { dragModule(w, from, to); };
    sim.clearTranscript();
    // Slot 2's module 5 is taken out and put in at slot 6: [10,4,5,7,11,12,13,14,...] becomes
    // [10,4,7,11,12,13,5,14,...], and the modules in between shift one slot left.
    drag(2, 6);
    EXPECT_EQ(chain(), QList<int>({10, 4, 7, 11, 12, 13, 5, 14, 2, 6, 3, 8, 9, 15}));
    EXPECT_FALSE(received().empty());  // re-activated
    // Modules away from their standard slot carry the marker (blue, at x 40 in the test skin).
    auto marked = [&](int slot) { return pixelOf(w, testskin::device(slot).topLeft() + QPoint(42, 2)) == QColor(Qt::blue); };
    EXPECT_TRUE(marked(6));   // phase belongs in slot 2
    EXPECT_TRUE(marked(2));   // de-esser belongs in slot 3
    EXPECT_FALSE(marked(1));  // sub in its own slot
    EXPECT_FALSE(marked(5));  // an equaliser band inside slots 4 to 7
    // The reverse drag restores the first order and clears the marker.
    drag(6, 2);
    EXPECT_EQ(chain(), start);
    EXPECT_FALSE(marked(2));
    // Fixed modules (delay in slot 11) do not move; slot 0 (input) takes no drop.
    drag(11, 5);
    drag(3, 0);
    EXPECT_EQ(chain(), start);
}

TEST_F(Panel, PhaseSwitchWarnsUntilToldNotTo)
{
    selectRow(0);
    const int slot = phaseSlot();
    ASSERT_EQ(slot, 2);
    TImageControl* phase = w->moduleImages[slot];
    // Module word 9 holds the phase module's on/off bit, which starts off.
    const uint32_t before = w->model.memory.presets[0].moduleWord(9);
    ASSERT_FALSE(before & qor::ModuleOnBit);

    // Ticking "don't show" writes 0 under the Phase key, so later switch-ons skip the warning.
    dialogs.tickDontShow = true;
    sim.clearTranscript();
    click(phase, testskin::onOffPoint());
    EXPECT_EQ(dialogs.warnings, 1);
    EXPECT_EQ(warningsKey("Phase"), "0");
    const uint32_t on = w->model.memory.presets[0].moduleWord(9);
    EXPECT_EQ(on, before | qor::ModuleOnBit);
    auto frames = received();
    ASSERT_EQ(frames.size(), 1u);
    // The frame is the fixed header with block 30 and slot 2, then the new module word in
    // big-endian order, shifting 24, 16, 8 and 0.
    QByteArray expected = QByteArray::fromHex("7302807802 00");  // block 30, slot 2
    for (int s = 24; s >= 0; s -= 8)
        expected.append(char(on >> s));
    EXPECT_EQ(frames[0].toHex(' '), expected.toHex(' '));
    EXPECT_EQ(pixelOf(w, testskin::device(2).center()), testskin::Select);  // lit

    // The switch toggles, so two more clicks leave the word as it was after the first.
    click(phase, testskin::onOffPoint());  // off: never a warning
    click(phase, testskin::onOffPoint());  // on again: the key now says no
    EXPECT_EQ(dialogs.warnings, 1);
    EXPECT_EQ(w->model.memory.presets[0].moduleWord(9), on);
}

TEST_F(Panel, PhaseWarningWithoutTickLeavesKeyAndStillSwitches)
{
    selectRow(0);
    click(w->moduleImages[2], testskin::onOffPoint());
    EXPECT_EQ(dialogs.warnings, 1);
    // Without the tick the key is never written, yet the module is still switched on.
    EXPECT_EQ(warningsKey("Phase"), "missing");
    EXPECT_TRUE(w->model.memory.presets[0].moduleWord(9) & qor::ModuleOnBit);
    // The input module has no switch.
    sim.clearTranscript();
    const uint32_t input = w->model.memory.presets[0].inputWord();
    click(w->moduleImages[0], testskin::onOffPoint());
    // Slot 0's word and the silent transcript both show that the click did nothing.
    EXPECT_EQ(w->model.memory.presets[0].inputWord(), input);
    EXPECT_TRUE(received().empty());
}

TEST_F(Panel, EditAreaOpensTheModulesEditor)
{
    selectRow(0);
    struct Case {
        int slot;
        const char* editor;  // window class, or nullptr for none
        int warnings;        // warnings shown before it
    } cases[] = {{10, "qor::editors::TCompForm", 0}, {9, "qor::editors::TAGCForm", 1}, {11, "qor::editors::TDelayForm", 1},
                 {5, "qor::editors::TEQForm", 0}, {2, nullptr, 0}, {0, "qor::editors::TInputForm", 0}};
    for (const auto& c : cases) {
        QString opened;
        int slotSeen = -1;
        const int warningsBefore = dialogs.warnings;
        // The zero-delay timer fires inside the modal dialog's own event loop. It records the
        // dialog's class and slot and closes it, so the click returns.
        QTimer::singleShot(0, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                opened = m->metaObject()->className();
                if (auto* e = qobject_cast<qor::editors::TEditorForm*>(m))
                    slotSeen = e->slot();
                m->close();
            }
        });
        click(w->moduleImages[c.slot], testskin::editPoint());
        // When no dialog opens, the pending timer must fire now. Otherwise it would survive into
        // the next case and catch that case's dialog while pointing at this iteration's locals.
        if (!c.editor)
            QCoreApplication::processEvents();  // let the check run
        EXPECT_EQ(opened, c.editor ? c.editor : "") << c.slot;
        if (c.editor) {
            EXPECT_EQ(slotSeen, c.slot);
        }
        EXPECT_EQ(dialogs.warnings - warningsBefore, c.warnings) << c.slot;
        // slotClicked is set even when no editor opens.
        EXPECT_EQ(w->slotClicked, c.slot);
    }
}

TEST_F(Panel, PopupMenuCopiesAndPastesTheRowUnderThePointer)
{
    QTest::mouseMove(w->presetRows[4], {5, 5});
    QTest::mousePress(w->presetRows[4], Qt::RightButton, Qt::NoModifier, {5, 5});
    QTest::mouseRelease(w->presetRows[4], Qt::RightButton, Qt::NoModifier, {5, 5});
    // Row 4 at offset 0 is preset 5, which is record 8.
    EXPECT_EQ(w->popupTarget, 8);  // preset 5
    EXPECT_TRUE(w->PopupMenu1->isVisible());
    w->PopupMenu1->hide();
    EXPECT_EQ(w->model.memory.currentPreset, -1);  // the right button selects nothing
    w->CopyItem->trigger();
    EXPECT_TRUE(w->PasteItem->isEnabled());
    // The paste target is set directly, as if the popup had been opened on card row A.
    w->popupTarget = 100;  // card preset A
    w->PasteItem->trigger();
    EXPECT_EQ(dialogs.pasteQuestions, 1);
    EXPECT_EQ(w->model.memory.presets[100].name(), "PRESET 5");
    // The trailing asterisk marks a record changed since it was last saved.
    EXPECT_EQ(w->presetRows[17]->shownText(), "A. PRESET 5 *");  // changed, not saved
    EXPECT_TRUE(received().empty());  // not the current preset: nothing sent
}

TEST_F(Panel, TransferButtonsRunThroughTheWindow)
{
    selectRow(0);
    w->model.memory.presets[0].setName("NEWS DESK");
    // Saving to the unit raises no message and leaves the wait bar reset to step 0.
    click(w->saveQorButton);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->waitbarStep, 0);
    w->model.memory.presets[0].setName("LOST");

    dialogs.file = skinDir.path() + "/all.qor";
    click(w->saveDiskButton);
    w->model.memory.presets[2].setName("CHANGED");
    // The load from the unit restores NEWS DESK and preset 2's old name, after one question about
    // the single changed preset.
    sim.setCardPresent(false);  // a blank card would be reported as invalid
    click(w->loadQorButton);
    // Only the question before the changed preset 2 is replaced.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "QOR");
    EXPECT_EQ(dialogs.messages[0].text, "1 changed preset has not been saved and will be replaced.\nLoad anyway?");
    EXPECT_EQ(w->model.memory.presets[0].name(), "NEWS DESK");
    EXPECT_EQ(w->presetRows[0]->shownText(), "1. NEWS DESK");
    EXPECT_EQ(w->model.memory.presets[2].name(), "PRESET 2");

    click(w->loadDiskButton);
    // The file dialog was asked for the same path twice, first to save and then to open.
    EXPECT_EQ(dialogs.files, QStringList({"save " + dialogs.file, "open " + dialogs.file}));
    EXPECT_EQ(w->model.memory.presets[0].name(), "LOST");
    EXPECT_EQ(w->presetRows[0]->shownText(), "1. LOST");
}

TEST_F(Panel, WaitBarFillsFromTheLeft)
{
    const QRect bar(300, 90, 301, 8);
    // 50 of 100 fills 150 of the bar's 301 pixels, so pixel 149 is lit and pixel 151 is not.
    w->ShowWaitbar(50, 100);  // 150 of 301 pixels
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(10, 4)), testskin::Select);
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(149, 4)), testskin::Select);
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(151, 4)), testskin::Unselect);
    w->ShowWaitbar(100, 100);  // never the last pixel
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(300, 4)), testskin::Unselect);
    w->ShowWaitbar(0, 100);
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(10, 4)), testskin::Unselect);
    // A zero value clears the bar and resets waitbarStep.
    EXPECT_EQ(w->waitbarStep, 0);
}

TEST_F(Panel, TopStripDragsTheWindow)
{
    const QPoint start = w->pos();
    QTest::mousePress(w->background, Qt::LeftButton, Qt::NoModifier, {400, 10});
    QTest::mouseMove(w->background, {430, 25});
    QTest::mouseRelease(w->background, Qt::LeftButton, Qt::NoModifier, {430, 25});
    // A press at y 10 lies in the top strip, so the window follows the pointer's 30 by 15 pixel
    // move.
    EXPECT_EQ(w->pos(), start + QPoint(30, 15));
    const QPoint moved = w->pos();
    QTest::mousePress(w->background, Qt::LeftButton, Qt::NoModifier, {400, 41});  // below the strip
    QTest::mouseMove(w->background, {430, 60});
    QTest::mouseRelease(w->background, Qt::LeftButton, Qt::NoModifier, {430, 60});
    EXPECT_EQ(w->pos(), moved);
}

TEST_F(Panel, ChainKindOutsideTheTableTakesNoClicks)
{
    selectRow(0);
    // Kind 1 in slot 3 is outside the module table, so that slot ignores switch, edit and drag
    // input and is painted unselected.
    w->model.memory.presets[0].setChain(3, 1);
    w->ShowModuleChain();
    // The keep-alive is stopped so that received() holds only what the clicks below might send.
    w->session.gate.keepAlive.setOn(false);
    sim.clearTranscript();
    const auto chainBefore = w->model.memory.presets[0].bytes;
    click(w->moduleImages[3], testskin::onOffPoint());
    click(w->moduleImages[3], testskin::editPoint());
    TImageControl* src = w->moduleImages[3];
    QTest::mousePress(src, Qt::LeftButton, Qt::NoModifier, testskin::dragPoint());
    const QPoint target = w->moduleImages[5]->pos() + testskin::dragPoint() - src->pos();
    QTest::mouseMove(src, target);
    QTest::mouseRelease(src, Qt::LeftButton, Qt::NoModifier, target);
    EXPECT_EQ(w->model.memory.presets[0].bytes, chainBefore);
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(pixelOf(w, testskin::device(3).center()), testskin::Unselect);
}

TEST_F(Panel, PasteAsksAndOnlyYesOverwrites)
{
    selectRow(0);
    w->model.memory.presets[0].setName("ANCHOR");
    w->model.memory.presets[0].setModuleWord(7, 0x10000A00);
    click(w->copyButton);
    EXPECT_TRUE(w->pasteButton->isEnabled());
    EXPECT_TRUE(w->PasteItem->isEnabled());
    EXPECT_EQ(pixelOf(w, testskin::pasteButton().center()), testskin::Armed);

    // Row 1 at offset 0 is preset 2, which is record 2.
    selectRow(1);  // preset 2, record 2
    const qor::PresetRecord before = w->model.memory.presets[2];
    dialogs.answerYes = false;
    click(w->pasteButton);
    EXPECT_EQ(dialogs.pasteQuestions, 1);
    // Answering no leaves the whole record unchanged.
    EXPECT_EQ(w->model.memory.presets[2], before);

    dialogs.answerYes = true;
    sim.clearTranscript();
    click(w->pasteButton);
    // Answering yes copies the whole record, not just the name. The current preset is then
    // reactivated, and the paste button stays armed because the clipboard is kept.
    EXPECT_EQ(w->model.memory.presets[2], w->model.memory.presets[0]);
    EXPECT_EQ(w->presetRows[1]->shownText(), "2. ANCHOR *");
    EXPECT_FALSE(received().empty());  // the current preset was re-activated
    EXPECT_EQ(pixelOf(w, testskin::pasteButton().center()), testskin::Armed);
}

TEST_F(Panel, DialogsOpenedByButtonsShowTheNormalCursor)
{
    selectRow(0);
    click(w->copyButton);
    click(w->pasteButton);
    click(w->infoButton);
    click(w->saveDiskButton);  // the file dialog is cancelled
    click(w->helpButton);      // no manual: a message
    EXPECT_EQ(dialogs.pasteQuestions, 1);
    EXPECT_EQ(dialogs.abouts, 1);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // The fixture counts each dialog shown under an override cursor, and none should be.
    EXPECT_EQ(dialogs.dialogsUnderHourglass, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A row pressed while a command to the unit still waits must not select a preset
// whose activation the port would drop.
TEST_F(Panel, RowPressesWaitForPopupPasteAndModuleSwitch)
{
    selectRow(0);
    // Fills the clipboard so that the popup paste has something to paste.
    w->CopyItemClick(2);
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"popup paste into the current preset",
         [&] {
             w->popupTarget = w->model.memory.currentPreset;
             w->PasteItem->trigger();
         }},
        {"phase switch", [&] { click(w->moduleImages[2], testskin::onOffPoint()); }},
    };
    for (const auto& c : cases) {
        bool pressed = false;
        // Runs at the first event processing, which is inside the wait for the unit.
        QTimer::singleShot(0, [&] {
            click(w->presetRows[5]);
            pressed = true;
        });
        c.act();
        // The keep-alive is switched off after each action.
        w->session.gate.keepAlive.setOn(false);
        ASSERT_TRUE(pressed) << c.what;
        // The current preset stays at record 0 and the model is not left busy.
        EXPECT_EQ(w->model.memory.currentPreset, 0) << c.what;
        EXPECT_FALSE(w->model.busy()) << c.what;
    }
}

TEST_F(Panel, PasteButtonLeftWhilePressedPastesNothing)
{
    selectRow(0);
    click(w->copyButton);
    selectRow(1);
    QTest::mousePress(w->pasteButton, Qt::LeftButton, Qt::NoModifier, {5, 5});
    // While pressed, the button is painted in the select colour. Releasing it off the button
    // cancels the paste and restores the armed colour.
    EXPECT_EQ(pixelOf(w, testskin::pasteButton().center()), testskin::Select);
    QTest::mouseMove(w->pasteButton, {-10, 5});
    QTest::mouseRelease(w->pasteButton, Qt::LeftButton, Qt::NoModifier, {-10, 5});
    EXPECT_EQ(dialogs.pasteQuestions, 0);
    EXPECT_EQ(pixelOf(w, testskin::pasteButton().center()), testskin::Armed);
}

TEST_F(Panel, CopyPasteAndRenameWithoutAPresetDoNothing)
{
    click(w->copyButton);
    EXPECT_FALSE(w->pasteButton->isEnabled());
    // -1 stands for no preset, so copy and paste both return without a question.
    w->CopyItemClick(-1);
    w->PasteItemClick(-1);
    EXPECT_EQ(dialogs.pasteQuestions, 0);
    click(w->nameEditButton);
    EXPECT_FALSE(w->nameEdit->isVisible());
    QTest::mouseDClick(w->nameLabel, Qt::LeftButton, Qt::NoModifier, {5, 5});
    EXPECT_FALSE(w->nameEdit->isVisible());
}

TEST_F(Panel, RenamingPreset51)
{
    // Fifty downward clicks bring preset 51, record 1, to row 0.
    for (int i = 0; i < 50; ++i)
        click(w->scrollDownButton);
    ASSERT_EQ(w->presetRows[0]->shownText(), "51. PRESET 51");
    selectRow(0);
    ASSERT_EQ(w->model.memory.currentPreset, 1);
    QTest::mouseDClick(w->nameLabel, Qt::LeftButton, Qt::NoModifier, {5, 5});
    ASSERT_TRUE(w->nameEdit->isVisible());
    w->nameEdit->clear();
    // Names are cut to 18 characters, so only "MORNING SHOW 2 EXT" is kept.
    QTest::keyClicks(w->nameEdit, "MORNING SHOW 2 EXTRA LONG");  // cut at 18
    QTest::keyClick(w->nameEdit, Qt::Key_Return);
    EXPECT_FALSE(w->nameEdit->isVisible());
    EXPECT_EQ(w->model.memory.presets[1].name(), "MORNING SHOW 2 EXT");
    EXPECT_EQ(w->nameLabel->shownText(), "Preset 51: \"MORNING SHOW 2 EXT\"");
    EXPECT_EQ(w->presetRows[0]->shownText(), "51. MORNING SHOW 2 EXT *");

    // A right press on a row takes the edited name before the popup menu copies.
    click(w->nameEditButton);
    w->nameEdit->setText("LATE NIGHT");
    // The right press commits "LATE NIGHT" and closes the editor, so the copy takes the new name.
    QTest::mousePress(w->presetRows[0], Qt::RightButton, Qt::NoModifier, {5, 5});
    w->PopupMenu1->hide();
    EXPECT_FALSE(w->nameEdit->isVisible());
    w->CopyItem->trigger();
    EXPECT_EQ(w->model.clipboard().name(), "LATE NIGHT");
    // Record 1's name is put back for the Escape check below.
    w->model.memory.presets[1].setName("MORNING SHOW 2 EXT");

    // Escape puts the old name back.
    click(w->nameEditButton);
    ASSERT_TRUE(w->nameEdit->isVisible());
    QTest::keyClicks(w->nameEdit, "X");
    QTest::keyClick(w->nameEdit, Qt::Key_Escape);
    EXPECT_EQ(w->model.memory.presets[1].name(), "MORNING SHOW 2 EXT");
    // The editor text is also reset to the stored name.
    EXPECT_EQ(w->nameEdit->text(), "MORNING SHOW 2 EXT");
}

TEST_F(Panel, HolderNameEditsTheCardHolder)
{
    QTest::mouseDClick(w->holderLabel, Qt::LeftButton, Qt::NoModifier, {5, 5});
    ASSERT_TRUE(w->holderEdit->isVisible());
    QTest::keyClicks(w->holderEdit, "Studio 2");
    QTest::keyClick(w->holderEdit, Qt::Key_Return);
    // Return stores the typed text as the holder, and the asterisk marks it as unsaved.
    EXPECT_EQ(w->model.memory.holderText(), "Studio 2");
    EXPECT_EQ(w->holderLabel->shownText(), "Studio 2 *");  // changed, not saved
}

TEST_F(Panel, ExitActsOnlyWhenReleasedOverTheButton)
{
    QSignalSpy spy(w, &TTLQForm::exitRequested);
    QTest::mousePress(w->exitButton, Qt::LeftButton, Qt::NoModifier, {5, 5});
    // The release is outside the button, so no exit is requested.
    QTest::mouseMove(w->exitButton, {5, 40});
    QTest::mouseRelease(w->exitButton, Qt::LeftButton, Qt::NoModifier, {5, 40});
    EXPECT_EQ(spy.count(), 0);
    click(w->exitButton);
    EXPECT_EQ(spy.count(), 1);
    // received() is not cleared in this test, so an empty result means nothing was sent at any
    // point.
    EXPECT_TRUE(received().empty());  // nothing is saved at exit
}

TEST_F(Panel, HelpThatCannotOpenTheManualSaysSo)
{
    QTest::keyClick(w, Qt::Key_F1);
    // F1 tries exactly one path, and the failure is reported in a single message captioned QOR.
    ASSERT_EQ(dialogs.opened.size(), 1);
    EXPECT_TRUE(dialogs.opened[0].endsWith("/VADu_ruvuzo.zed"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "QOR");
}

TEST_F(Panel, SkinFileStaysWhereItWasAfterTheWorkingDirectoryChanges)
{
    const QString old = QDir::currentPath();
    QTemporaryDir elsewhere;
    // The working directory changes before the warning key is written.
    QDir::setCurrent(elsewhere.path());
    selectRow(0);
    dialogs.tickDontShow = true;
    click(w->moduleImages[2], testskin::onOffPoint());
    QDir::setCurrent(old);
    EXPECT_EQ(warningsKey("Phase"), "0");
    // The key is written to the settings file chosen before the directory changed, and no qor.ini
    // is created in the new directory.
    EXPECT_FALSE(QFile::exists(elsewhere.path() + "/qor.ini"));
}

} // namespace
