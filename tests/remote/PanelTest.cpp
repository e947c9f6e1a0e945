// The remote panel's main window, driven with real widgets offscreen, its Comm1 on a
// pseudo-terminal against the unit simulator.
#include "PanelRig.h"
#include "TestSkin.h"

#include "link/PortSearch.h"
#include "presets/PresetRecord.h"
#include "remote/AboutBox.h"
#include "support/ProfileFile.h"
#include "remote/RemoteDialogs.h"
#include "remote/RemoteProgram.h"
#include "remote/TLQForm.h"
#include "remote/WarnOkForm.h"
#include "remote/WarnYesNoForm.h"
#include "remote/editors/EditorForm.h"
#include "remote/editors/EditorControls.h"
#include "link/Commands.h"
#include "link/LinkLost.h"
#include "panel/PresetList.h"
#include "remote/editors/ModuleEditors.h"
#include "sim/Simulator.h"

#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

namespace {

struct Message {
    QString caption, text;
};

class FakeDialogs : public RemoteDialogs {
public:
    bool message(QWidget*, const QString& caption, const QString& text, Icon, bool) override
    {
        noteCursor();
        messages.push_back({caption, text});
        return true;
    }
    bool chooseFile(QWidget*, bool save, QString& path, int& filter) override
    {
        noteCursor();
        if (file.isEmpty())
            return false;
        files << (save ? "save " : "open ") + file;
        path = file;
        filter = fileFilter;
        return true;
    }
    bool warnOk(TWarnOkForm&) override
    {
        ++warnings;
        return tickDontShow;
    }
    bool confirmPaste(TWarnYesNoForm&) override
    {
        noteCursor();
        ++pasteQuestions;
        return answerYes;
    }
    void about(TAboutBox& box) override
    {
        noteCursor();
        ++abouts;
        if (queryAbout)
            box.FormShow();  // what showing it does: ask the unit for its version
    }
    bool queryAbout = false;
    // A dialog that waits for the user under the hourglass looks hung.
    void noteCursor()
    {
        if (QApplication::overrideCursor())
            ++dialogsUnderHourglass;
    }
    int dialogsUnderHourglass = 0;
    bool openDocument(const QString& path) override
    {
        opened << path;
        return false;
    }
    ExitChoice exitQuestion(QWidget*, const QString&, ExitOffer) override
    {
        ++exitQuestions;
        return ExitChoice::Cancel;
    }
    int exitQuestions = 0;

    std::vector<Message> messages;
    int warnings = 0, pasteQuestions = 0, abouts = 0;
    bool tickDontShow = false, answerYes = true;
    QStringList opened;
    QString file;  // what the file dialogs answer; empty: cancelled
    int fileFilter = 1;
    QStringList files;
};

using QuietSearch = NoUnit;

QColor pixelOf(QWidget* w, QPoint p)
{
    return w->grab().toImage().pixelColor(p);
}

// The main window started against a simulated unit on COM3.
class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(skinDir.isValid() && portDir.isValid());
        qputenv("QOR_PORT_DIR", portDir.path().toLocal8Bit());
        QString error;
        ASSERT_TRUE(sim.start(portDir.path(), 3, &error)) << error.toStdString();
        writeSkin();
        program = std::make_unique<RemoteProgram>(dialogs, skinDir.path() + "/qor.ini");
        QStringList args{"-com", "3"};
        if (byDevicePath()) {
            qunsetenv("QOR_PORT_DIR");
            args = QStringList{"-com", sim.ptyPath()};
        }
        ASSERT_EQ(program->start(args, &search), RemoteProgram::Start::Ready);
        w = program->mainWindow();
        ASSERT_TRUE(w->session.gate.connected);
        w->model.ops.prepareWaitMs = 10;
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        sim.clearTranscript();
    }
    void TearDown() override
    {
        program.reset();
        sim.stop();
    }
    virtual void writeSkin() { testskin::write(skinDir.path()); }
    // Started with "-com /dev/pts/N" and no port folder, as for a USB adapter.
    virtual bool byDevicePath() const { return false; }

    std::vector<QByteArray> received() const
    {
        std::vector<QByteArray> out;
        for (const auto& f : sim.transcript())
            if (f.direction == qorsim::Frame::In)
                out.push_back(f.payload);
        return out;
    }
    static void click(QWidget* c, QPoint p = {5, 5}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(c, b, Qt::NoModifier, p);
        QTest::mouseRelease(c, b, Qt::NoModifier, p);
    }
    void selectRow(int row)
    {
        click(w->presetRows[row]);
        w->session.gate.keepAlive.setOn(false);  // keep-alive ticks would mix into the transcripts
    }
    int phaseSlot() const
    {
        for (int i = 0; i < 14; ++i)
            if (w->model.memory.presets[w->model.memory.currentPreset].chain(i) == qor::ModPhase)
                return i;
        return -1;
    }
    QString warningsKey(const QString& key)
    {
        return qor::ProfileFile(skinDir.path() + "/qor.ini").readString("Warnings", key, "missing");
    }

    QTemporaryDir skinDir, portDir;
    qorsim::Simulator sim;
    FakeDialogs dialogs;
    QuietSearch search;
    std::unique_ptr<RemoteProgram> program;
    TTLQForm* w = nullptr;
};

class PanelOnDevicePath : public Panel {
protected:
    bool byDevicePath() const override { return true; }
};

TEST_F(PanelOnDevicePath, FindsTheUnitAndActivatesARow)
{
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
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(w->presetRows[i]->shownText(), QString("%1. PRESET %1").arg(i + 1));
    EXPECT_EQ(w->presetRows[17]->shownText(), "A. ");
    EXPECT_EQ(w->presetRows[18]->shownText(), "B. ");
    EXPECT_EQ(w->presetRows[19]->shownText(), "C. ");
    EXPECT_EQ(w->model.memory.presets[1].name(), "PRESET 51");
    EXPECT_EQ(w->model.memory.presets[98].name(), "PRESET 50");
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

    sim.clearTranscript();
    selectRow(2);
    EXPECT_TRUE(received().empty());
}

TEST_F(Panel, CardRowSelectsCardPreset)
{
    selectRow(18);
    EXPECT_EQ(w->model.memory.currentPreset, 102);
    EXPECT_EQ(w->nameLabel->shownText(), "Preset B: \"\"");
}

TEST_F(Panel, ScrollButtonsStopAtBothEndsAndPlaceTheElevator)
{
    click(w->scrollUpButton);
    EXPECT_EQ(w->model.memory.listOffset, 0);
    for (int i = 0; i < 90; ++i)
        click(w->scrollDownButton);
    EXPECT_EQ(w->model.memory.listOffset, 83);
    EXPECT_EQ(w->presetRows[0]->shownText(), "84. PRESET 84");
    EXPECT_EQ(w->presetRows[16]->shownText(), "100. PRESET 100");
    EXPECT_EQ(w->elevator->y(), 281);  // ymaxmin 100,300 with a 20-pixel elevator
    for (int i = 0; i < 43; ++i)
        click(w->scrollUpButton);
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
        w->model.scrollTo(0);
        const QPoint grab(5, 5);
        const QPoint start = w->elevator->pos() + grab;
        QTest::mousePress(w->elevator, Qt::LeftButton, Qt::NoModifier, grab);
        const QPoint to = start + QPoint(0, c.dy);
        QTest::mouseMove(w->elevator, to - w->elevator->pos());
        QTest::mouseRelease(w->elevator, Qt::LeftButton, Qt::NoModifier, to - w->elevator->pos());
        EXPECT_EQ(w->model.memory.listOffset, c.offset) << "dy " << c.dy;
        EXPECT_EQ(w->elevator->y(), c.top) << "dy " << c.dy;
    }
}

TEST_F(Panel, DragAndDropMovesAModuleAndBack)
{
    selectRow(0);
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
    drag(2, 6);
    EXPECT_EQ(chain(), QList<int>({10, 4, 7, 11, 12, 13, 5, 14, 2, 6, 3, 8, 9, 15}));
    EXPECT_FALSE(received().empty());  // re-activated
    // Modules away from their standard slot carry the marker (blue, at x 40 in the test skin).
    auto marked = [&](int slot) { return pixelOf(w, testskin::device(slot).topLeft() + QPoint(42, 2)) == QColor(Qt::blue); };
    EXPECT_TRUE(marked(6));   // phase belongs in slot 2
    EXPECT_TRUE(marked(2));   // de-esser belongs in slot 3
    EXPECT_FALSE(marked(1));  // sub in its own slot
    EXPECT_FALSE(marked(5));  // an equaliser band inside slots 4 to 7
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
    const uint32_t before = w->model.memory.presets[0].moduleWord(9);
    ASSERT_FALSE(before & qor::ModuleOnBit);

    dialogs.tickDontShow = true;
    sim.clearTranscript();
    click(phase, testskin::onOffPoint());
    EXPECT_EQ(dialogs.warnings, 1);
    EXPECT_EQ(warningsKey("Phase"), "0");
    const uint32_t on = w->model.memory.presets[0].moduleWord(9);
    EXPECT_EQ(on, before | qor::ModuleOnBit);
    auto frames = received();
    ASSERT_EQ(frames.size(), 1u);
    QByteArray expected = QByteArray::fromHex("7302807802 00");  // block 30, slot 2
    for (int s = 24; s >= 0; s -= 8)
        expected.append(char(on >> s));
    EXPECT_EQ(frames[0].toHex(' '), expected.toHex(' '));
    EXPECT_EQ(pixelOf(w, testskin::device(2).center()), testskin::Select);  // lit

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
    EXPECT_EQ(warningsKey("Phase"), "missing");
    EXPECT_TRUE(w->model.memory.presets[0].moduleWord(9) & qor::ModuleOnBit);
    // The input module has no switch.
    sim.clearTranscript();
    const uint32_t input = w->model.memory.presets[0].inputWord();
    click(w->moduleImages[0], testskin::onOffPoint());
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
        QTimer::singleShot(0, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                opened = m->metaObject()->className();
                if (auto* e = qobject_cast<qor::editors::TEditorForm*>(m))
                    slotSeen = e->slot();
                m->close();
            }
        });
        click(w->moduleImages[c.slot], testskin::editPoint());
        if (!c.editor)
            QCoreApplication::processEvents();  // let the check run
        EXPECT_EQ(opened, c.editor ? c.editor : "") << c.slot;
        if (c.editor) {
            EXPECT_EQ(slotSeen, c.slot);
        }
        EXPECT_EQ(dialogs.warnings - warningsBefore, c.warnings) << c.slot;
        EXPECT_EQ(w->slotClicked, c.slot);
    }
}

TEST_F(Panel, PopupMenuCopiesAndPastesTheRowUnderThePointer)
{
    QTest::mouseMove(w->presetRows[4], {5, 5});
    QTest::mousePress(w->presetRows[4], Qt::RightButton, Qt::NoModifier, {5, 5});
    QTest::mouseRelease(w->presetRows[4], Qt::RightButton, Qt::NoModifier, {5, 5});
    EXPECT_EQ(w->popupTarget, 8);  // preset 5
    EXPECT_TRUE(w->PopupMenu1->isVisible());
    w->PopupMenu1->hide();
    EXPECT_EQ(w->model.memory.currentPreset, -1);  // the right button selects nothing
    w->CopyItem->trigger();
    EXPECT_TRUE(w->PasteItem->isEnabled());
    w->popupTarget = 100;  // card preset A
    w->PasteItem->trigger();
    EXPECT_EQ(dialogs.pasteQuestions, 1);
    EXPECT_EQ(w->model.memory.presets[100].name(), "PRESET 5");
    EXPECT_EQ(w->presetRows[17]->shownText(), "A. PRESET 5 *");  // changed, not saved
    EXPECT_TRUE(received().empty());  // not the current preset: nothing sent
}

TEST_F(Panel, TransferButtonsRunThroughTheWindow)
{
    selectRow(0);
    w->model.memory.presets[0].setName("NEWS DESK");
    click(w->saveQorButton);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->waitbarStep, 0);
    w->model.memory.presets[0].setName("LOST");

    dialogs.file = skinDir.path() + "/all.qor";
    click(w->saveDiskButton);
    w->model.memory.presets[2].setName("CHANGED");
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
    EXPECT_EQ(dialogs.files, QStringList({"save " + dialogs.file, "open " + dialogs.file}));
    EXPECT_EQ(w->model.memory.presets[0].name(), "LOST");
    EXPECT_EQ(w->presetRows[0]->shownText(), "1. LOST");
}

TEST_F(Panel, WaitBarFillsFromTheLeft)
{
    const QRect bar(300, 90, 301, 8);
    w->ShowWaitbar(50, 100);  // 150 of 301 pixels
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(10, 4)), testskin::Select);
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(149, 4)), testskin::Select);
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(151, 4)), testskin::Unselect);
    w->ShowWaitbar(100, 100);  // never the last pixel
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(300, 4)), testskin::Unselect);
    w->ShowWaitbar(0, 100);
    EXPECT_EQ(pixelOf(w, bar.topLeft() + QPoint(10, 4)), testskin::Unselect);
    EXPECT_EQ(w->waitbarStep, 0);
}

TEST_F(Panel, TopStripDragsTheWindow)
{
    const QPoint start = w->pos();
    QTest::mousePress(w->background, Qt::LeftButton, Qt::NoModifier, {400, 10});
    QTest::mouseMove(w->background, {430, 25});
    QTest::mouseRelease(w->background, Qt::LeftButton, Qt::NoModifier, {430, 25});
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
    w->model.memory.presets[0].setChain(3, 1);
    w->ShowModuleChain();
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

    selectRow(1);  // preset 2, record 2
    const qor::PresetRecord before = w->model.memory.presets[2];
    dialogs.answerYes = false;
    click(w->pasteButton);
    EXPECT_EQ(dialogs.pasteQuestions, 1);
    EXPECT_EQ(w->model.memory.presets[2], before);

    dialogs.answerYes = true;
    sim.clearTranscript();
    click(w->pasteButton);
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
    EXPECT_EQ(dialogs.dialogsUnderHourglass, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A row pressed while a command to the unit still waits must not select a preset
// whose activation the port would drop.
TEST_F(Panel, RowPressesWaitForPopupPasteAndModuleSwitch)
{
    selectRow(0);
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
        w->session.gate.keepAlive.setOn(false);
        ASSERT_TRUE(pressed) << c.what;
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
    for (int i = 0; i < 50; ++i)
        click(w->scrollDownButton);
    ASSERT_EQ(w->presetRows[0]->shownText(), "51. PRESET 51");
    selectRow(0);
    ASSERT_EQ(w->model.memory.currentPreset, 1);
    QTest::mouseDClick(w->nameLabel, Qt::LeftButton, Qt::NoModifier, {5, 5});
    ASSERT_TRUE(w->nameEdit->isVisible());
    w->nameEdit->clear();
    QTest::keyClicks(w->nameEdit, "MORNING SHOW 2 EXTRA LONG");  // cut at 18
    QTest::keyClick(w->nameEdit, Qt::Key_Return);
    EXPECT_FALSE(w->nameEdit->isVisible());
    EXPECT_EQ(w->model.memory.presets[1].name(), "MORNING SHOW 2 EXT");
    EXPECT_EQ(w->nameLabel->shownText(), "Preset 51: \"MORNING SHOW 2 EXT\"");
    EXPECT_EQ(w->presetRows[0]->shownText(), "51. MORNING SHOW 2 EXT *");

    // A right press on a row takes the edited name before the popup menu copies.
    click(w->nameEditButton);
    w->nameEdit->setText("LATE NIGHT");
    QTest::mousePress(w->presetRows[0], Qt::RightButton, Qt::NoModifier, {5, 5});
    w->PopupMenu1->hide();
    EXPECT_FALSE(w->nameEdit->isVisible());
    w->CopyItem->trigger();
    EXPECT_EQ(w->model.clipboard().name(), "LATE NIGHT");
    w->model.memory.presets[1].setName("MORNING SHOW 2 EXT");

    // Escape puts the old name back.
    click(w->nameEditButton);
    ASSERT_TRUE(w->nameEdit->isVisible());
    QTest::keyClicks(w->nameEdit, "X");
    QTest::keyClick(w->nameEdit, Qt::Key_Escape);
    EXPECT_EQ(w->model.memory.presets[1].name(), "MORNING SHOW 2 EXT");
    EXPECT_EQ(w->nameEdit->text(), "MORNING SHOW 2 EXT");
}

TEST_F(Panel, HolderNameEditsTheCardHolder)
{
    QTest::mouseDClick(w->holderLabel, Qt::LeftButton, Qt::NoModifier, {5, 5});
    ASSERT_TRUE(w->holderEdit->isVisible());
    QTest::keyClicks(w->holderEdit, "Studio 2");
    QTest::keyClick(w->holderEdit, Qt::Key_Return);
    EXPECT_EQ(w->model.memory.holderText(), "Studio 2");
    EXPECT_EQ(w->holderLabel->shownText(), "Studio 2 *");  // changed, not saved
}

TEST_F(Panel, ExitActsOnlyWhenReleasedOverTheButton)
{
    QSignalSpy spy(w, &TTLQForm::exitRequested);
    QTest::mousePress(w->exitButton, Qt::LeftButton, Qt::NoModifier, {5, 5});
    QTest::mouseMove(w->exitButton, {5, 40});
    QTest::mouseRelease(w->exitButton, Qt::LeftButton, Qt::NoModifier, {5, 40});
    EXPECT_EQ(spy.count(), 0);
    click(w->exitButton);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(received().empty());  // nothing is saved at exit
}

TEST_F(Panel, HelpThatCannotOpenTheManualSaysSo)
{
    QTest::keyClick(w, Qt::Key_F1);
    ASSERT_EQ(dialogs.opened.size(), 1);
    EXPECT_TRUE(dialogs.opened[0].endsWith("/VADu_ruvuzo.zed"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "QOR");
}

TEST_F(Panel, SkinFileStaysWhereItWasAfterTheWorkingDirectoryChanges)
{
    const QString old = QDir::currentPath();
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    selectRow(0);
    dialogs.tickDontShow = true;
    click(w->moduleImages[2], testskin::onOffPoint());
    QDir::setCurrent(old);
    EXPECT_EQ(warningsKey("Phase"), "0");
    EXPECT_FALSE(QFile::exists(elsewhere.path() + "/qor.ini"));
}

// A skin whose scroll track has no room: the list stays at its first row.
class PanelNoTrack : public Panel {
    void writeSkin() override { testskin::write(skinDir.path(), {{"Scrollbar/ymaxmin", "100,110"}}); }
};

TEST_F(PanelNoTrack, ElevatorDragKeepsTheFirstRow)
{
    QTest::mousePress(w->elevator, Qt::LeftButton, Qt::NoModifier, {5, 5});
    QTest::mouseMove(w->elevator, {5, 60});
    QTest::mouseRelease(w->elevator, Qt::LeftButton, Qt::NoModifier, {5, 60});
    EXPECT_EQ(w->model.memory.listOffset, 0);
    EXPECT_EQ(w->presetRows[0]->shownText(), "1. PRESET 1");
}

// A skin written by hand elsewhere: CRLF lines, keys in other letter cases, 8-bit bitmaps.
class PanelForeignSkin : public Panel {
    void writeSkin() override
    {
        testskin::write(skinDir.path(), {}, {}, true, true);
        QFile f(skinDir.path() + "/qor.ini");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        ASSERT_TRUE(text.contains("\r\n"));
        text.replace("[TLQForm]", "[tlqform]").replace("bmp_select=", "BMP_Select=");
        text.replace("[Scrollbar]", "[SCROLLBAR]").replace("ymaxmin=", "YMaxMin=");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

TEST_F(PanelForeignSkin, Loads)
{
    EXPECT_TRUE(w->skinOk());
    EXPECT_EQ(w->elevatorBottom(), 281);
    selectRow(0);
    EXPECT_EQ(pixelOf(w, testskin::presetRow(0).center() + QPoint(80, 0)), testskin::Select);
}

// ---------------------------------------------------------------- broken skins

class BrokenSkin : public ::testing::TestWithParam<const char*> {};

TEST_P(BrokenSkin, EndsWithOneMessage)
{
    QTemporaryDir dir;
    const QString what = GetParam();
    if (what == "bmp_select")
        testskin::write(dir.path(), {}, {"main1.bmp"});
    else if (what == "editor")
        testskin::write(dir.path(), {}, {"comp0.bmp", "eq1.bmp"});
    else if (what == "garbage")
        testskin::write(dir.path(), {{"TLQForm/bmp_inactive", "qor.ini"}});
    // "empty": no file at all
    FakeDialogs dialogs;
    RemoteProgram program(dialogs, dir.path() + "/qor.ini");
    QuietSearch search;
    EXPECT_EQ(program.start({"-com", "3"}, &search), RemoteProgram::Start::BrokenSkin);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_EQ(dialogs.messages[0].text,
              "QOR.INI file does not exist or damaged,\nQOR resource files deleted or damaged!");
    EXPECT_EQ(program.searchForm(), nullptr);  // no port was probed
}

INSTANTIATE_TEST_SUITE_P(Skins, BrokenSkin, ::testing::Values("empty", "bmp_select", "garbage", "editor"));

} // namespace

namespace {

// Runs `act` (input from the user) while a keep-alive waits for an acknowledgement the
// unit gives 400 ms late, then lets the held input through. True when act ran inside.
bool duringKeepAlive(TTLQForm* w, qorsim::Simulator& sim, const std::function<void()>& act)
{
    qorsim::Faults f;
    f.answerDelayMs[0x36] = 400;
    sim.setFaults(f);
    bool inside = false;
    QTimer::singleShot(100, [&] {
        inside = w->session.comm.waiting();
        act();
    });
    w->model.keepAlive();
    sim.setFaults({});
    QCoreApplication::processEvents();
    return inside;
}

int countStarting(const std::vector<QByteArray>& frames, const QByteArray& start)
{
    return int(std::count_if(frames.begin(), frames.end(), [&](const QByteArray& f) { return f.startsWith(start); }));
}

} // namespace

// Whatever the user does while a keep-alive waits is handled once it is acknowledged:
// every frame of it reaches the unit and nothing fails for it.
TEST_F(Panel, InputDuringAKeepAliveIsHandledAfterIt)
{
    selectRow(0);
    {
        SessionToken token = SessionToken::join(w->session.comm);
        ASSERT_TRUE(w->model.transfers.SaveToUnit());  // a valid preset area to load
    }
    sim.setCardPresent(false);  // a blank card would be reported as invalid on a load
    dialogs.queryAbout = true;
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<void(const std::vector<QByteArray>&)> check;
    } cases[] = {
        {"row press", [&] { click(w->presetRows[3]); },
         [&](const std::vector<QByteArray>& in) {
             EXPECT_EQ(w->model.memory.currentPreset, qor::presetlist::recordOfRow(3, 0));
             ASSERT_FALSE(in.empty());
             EXPECT_EQ(in.front().toHex(' '), "73 02 80 0c 00 00 40 00 00 04");
             EXPECT_EQ(in.back().toHex(' '), "51");
         }},
        {"module on/off", [&] { click(w->moduleImages[10], testskin::onOffPoint()); },
         [&](const std::vector<QByteArray>& in) {
             const uint32_t word = w->model.current()->moduleWord(7);
             EXPECT_EQ(in, std::vector<QByteArray>{Cmd::moduleParam(26, 10, word)});
         }},
        {"load from unit", [&] { click(w->loadQorButton); },
         [&](const std::vector<QByteArray>& in) { EXPECT_EQ(countStarting(in, Cmd::memRead(0x5C010).left(1)), 801); }},
        {"save to card", [&] {
             sim.setCardPresent(true);
             click(w->saveCardButton);
         },
         [&](const std::vector<QByteArray>& in) {
             EXPECT_EQ(sim.cardMemory(0x1030, 768), QByteArray(reinterpret_cast<const char*>(w->model.memory.cardArea().data()), 768));
             EXPECT_GT(countStarting(in, Cmd::single(Cmd::SmartCardWrite)), 48);
         }},
        {"about", [&] { click(w->infoButton); },
         [&](const std::vector<QByteArray>& in) {
             EXPECT_EQ(countStarting(in, Cmd::single(Cmd::GetVersion)), 1);
             EXPECT_EQ(program->aboutBox()->IVersion->text(), "QOR digital Software 2.16");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->session.gate.keepAlive.setOn(false);
        dialogs.messages.clear();
        sim.clearTranscript();
        ASSERT_TRUE(duringKeepAlive(w, sim, c.act));
        w->session.gate.keepAlive.setOn(false);
        auto in = received();
        ASSERT_FALSE(in.empty());
        EXPECT_EQ(in.front(), Cmd::single(Cmd::KeepAlive));  // the keep-alive came first
        in.erase(in.begin());
        // Keep-alive ticks inside a long transfer are not what this is about.
        in.erase(std::remove(in.begin(), in.end(), Cmd::single(Cmd::KeepAlive)), in.end());
        c.check(in);
        // Questions (replace changed presets?) are answered Yes; no error may appear.
        for (const auto& m : dialogs.messages)
            if (!m.text.endsWith('?'))
                ADD_FAILURE() << m.text.toStdString();
    }
}

// A knob turned in an open editor while a keep-alive waits: the unit ends on the value
// the editor shows.
TEST_F(Panel, KnobTurnedDuringAKeepAliveReachesTheUnit)
{
    selectRow(0);
    w->session.gate.keepAlive.setOn(false);
    qor::editors::TEditorForm* editor = nullptr;
    uint32_t shown = 0;
    bool inside = false;
    QTimer::singleShot(0, [&] {
        editor = qobject_cast<qor::editors::TEditorForm*>(QApplication::activeModalWidget());
        if (!editor)
            return;
        sim.clearTranscript();
        QWidget* pot = editor->pots[1];
        inside = duringKeepAlive(w, sim, [&] {
            QTest::mousePress(pot, Qt::LeftButton, {}, QPoint(0, 5));
            for (int x = 1; x <= 30; x += 3) QTest::mouseMove(pot, QPoint(x, 5));
            QTest::mouseRelease(pot, Qt::LeftButton, {}, QPoint(30, 5));
        });
        shown = w->model.current()->moduleWord(7);
        editor->close();
    });
    click(w->moduleImages[10], testskin::editPoint());
    w->session.gate.keepAlive.setOn(false);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(inside);
    const auto in = received();
    ASSERT_GE(in.size(), 2u);
    EXPECT_EQ(in.front(), Cmd::single(Cmd::KeepAlive));
    EXPECT_EQ(in.back(), Cmd::moduleParam(26, 10, shown));
    EXPECT_NE(shown, 0u);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A unit that stops answering after the search: a row press ends with one message within
// about 3 s, and the panel does not show the preset as selected.
TEST_F(Panel, SilentUnitEndsARowPressWithAMessage)
{
    selectRow(0);
    qorsim::Faults f;
    f.silent = true;
    sim.setFaults(f);
    sim.clearTranscript();
    QElapsedTimer t;
    t.start();
    click(w->presetRows[4]);
    EXPECT_LT(t.elapsed(), 3000);
    w->session.gate.keepAlive.setOn(false);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "QOR");
    EXPECT_EQ(dialogs.messages[0].text, "QOR Communication Problem");
    EXPECT_EQ(w->model.memory.currentPreset, 0);
    EXPECT_EQ(pixelOf(w, testskin::presetRow(4).center() + QPoint(80, 0)), testskin::Unselect);
    // The first frame, all its rounds; nothing after it.
    const auto in = received();
    EXPECT_EQ(in.size(), 4u);
    for (const auto& frame : in) EXPECT_EQ(frame.toHex(' '), "73 02 80 0c 00 00 40 00 00 04");
}

// The unit's line goes away in the middle of an activation: one message at once, the
// module row covered, presets untouched; once the same device answers again the next
// click works without a restart.
TEST_F(Panel, UnplugAndReplugDuringAnActivation)
{
    selectRow(0);
    const auto presetsBefore = w->model.memory.presets;
    qorsim::Faults f;
    f.hangUpAfter = sim.framesReceived() + 10;
    f.replugAfterMs = 300;
    sim.setFaults(f);
    QElapsedTimer t;
    t.start();
    click(w->presetRows[2]);
    QTest::qWaitFor([&] { return !dialogs.messages.empty() && !w->unitConnected(); }, 1000);
    EXPECT_LT(t.elapsed(), 1000);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "QOR");
    EXPECT_EQ(dialogs.messages[0].text, linkLostText());
    EXPECT_FALSE(w->unitConnected());
    EXPECT_TRUE(w->inactiveCover->isVisible());
    EXPECT_FALSE(w->session.gate.keepAlive.running());
    EXPECT_EQ(w->model.memory.presets, presetsBefore);

    // Plugged in again (a new pty behind the same COM3): found within a few probes.
    sim.setFaults({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->unitConnected(); }, 4000));
    w->session.gate.keepAlive.setOn(false);
    sim.clearTranscript();
    click(w->presetRows[5]);
    w->session.gate.keepAlive.setOn(false);
    EXPECT_EQ(w->model.memory.currentPreset, qor::presetlist::recordOfRow(5, 0));
    const auto in = received();
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.back().toHex(' '), "51");
    EXPECT_FALSE(w->inactiveCover->isVisible());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Going on without a unit: the panel shows it is not connected and connects by itself
// when a unit appears on a port the search tried.
TEST(PanelOffline, ConnectsWhenAUnitAppears)
{
    QTemporaryDir skinDir, portDir;
    qputenv("QOR_PORT_DIR", portDir.path().toLocal8Bit());
    testskin::write(skinDir.path());
    FakeDialogs dialogs;
    QuietSearch search;
    RemoteProgram program(dialogs, skinDir.path() + "/qor.ini");
    ASSERT_EQ(program.start({}, &search), RemoteProgram::Start::Ready);
    TTLQForm* w = program.mainWindow();
    w->show();
    EXPECT_FALSE(w->unitConnected());
    EXPECT_TRUE(w->session.reconnect.active());
    QTest::mousePress(w->presetRows[0], Qt::LeftButton, Qt::NoModifier, {5, 5});
    QTest::mouseRelease(w->presetRows[0], Qt::LeftButton, Qt::NoModifier, {5, 5});
    EXPECT_TRUE(w->inactiveCover->isVisible()) << "offline panel looks connected";
    EXPECT_TRUE(w->inactiveCover->shownText().startsWith("NOT CONNECTED")) << w->inactiveCover->shownText().toStdString();
    EXPECT_TRUE(w->inactiveCover->shownText().contains("COM2"));

    qorsim::Simulator sim;
    QString error;
    ASSERT_TRUE(sim.start(portDir.path(), 2, &error)) << error.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->unitConnected(); }, 6000));
    EXPECT_FALSE(w->session.reconnect.active());
    EXPECT_EQ(w->session.comm.Com, 2);
    // The row chosen offline never reached the unit: nothing is shown as playing, the
    // unit was asked what it plays, and a click on the same row sends it.
    EXPECT_EQ(w->model.memory.currentPreset, -1);
    EXPECT_TRUE(w->inactiveCover->isVisible());
    EXPECT_TRUE(w->inactiveCover->shownText().isEmpty());
    auto asked = [&] {
        for (const auto& f : sim.transcript())
            if (f.direction == qorsim::Frame::In && !f.payload.isEmpty() && uint8_t(f.payload[0]) == 0xF4) return true;
        return false;
    };
    EXPECT_TRUE(asked()) << "GetActivePreset not sent after connecting";
    sim.clearTranscript();
    QTest::mousePress(w->presetRows[0], Qt::LeftButton, Qt::NoModifier, {5, 5});
    QTest::mouseRelease(w->presetRows[0], Qt::LeftButton, Qt::NoModifier, {5, 5});
    w->session.gate.keepAlive.setOn(false);
    EXPECT_EQ(w->model.memory.currentPreset, 0);
    EXPECT_FALSE(w->inactiveCover->isVisible());
    EXPECT_GT(sim.transcript().size(), 30u) << "the activation did not reach the unit";
    EXPECT_TRUE(dialogs.messages.empty());
    sim.stop();
}
