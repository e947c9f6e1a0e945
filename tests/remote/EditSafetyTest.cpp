// Edit safety in the remote panel, with real widgets offscreen and Comm1 against the
// unit simulator: undo and redo with the frames they send, the A/B comparison, the
// question before exit and the question before a load replaces changed presets.
#include "PanelRig.h"
#include "tests/Wheel.h"
#include "TestSkin.h"

#include "link/PortSearch.h"
#include "presets/PresetMarks.h"
#include "presets/PresetRecord.h"
#include "remote/RemoteDialogs.h"
#include "remote/RemoteProgram.h"
#include "remote/TLQForm.h"
#include "remote/editors/EditorForm.h"
#include "sim/Simulator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ExitChoice = RemoteDialogs::ExitChoice;

class EditDialogs : public RemoteDialogs {
public:
    bool message(QWidget*, const QString& caption, const QString& text, Icon, bool yesNo) override
    {
        messages << caption + ": " + text;
        return yesNo ? answerYes : true;
    }
    bool chooseFile(QWidget*, bool, QString& path, int& filter) override
    {
        ++fileDialogs;
        if (file.isEmpty())
            return false;
        path = file;
        filter = 1;
        return true;
    }
    bool warnOk(TWarnOkForm&) override { return false; }
    bool confirmPaste(TWarnYesNoForm&) override { return true; }
    void about(TAboutBox&) override {}
    bool openDocument(const QString&) override { return false; }
    ExitChoice exitQuestion(QWidget*, const QString& text, ExitOffer offer) override
    {
        exitTexts << text;
        offers.push_back(offer);
        if (!exitAnswers.empty()) {
            const ExitChoice c = exitAnswers.front();
            exitAnswers.erase(exitAnswers.begin());
            return c;
        }
        return exitAnswer;
    }
    std::vector<ExitOffer> offers;
    std::vector<ExitChoice> exitAnswers;  // answered in turn before exitAnswer

    QStringList messages, exitTexts;
    bool answerYes = true;
    ExitChoice exitAnswer = ExitChoice::Cancel;
    QString file;  // what the file dialogs answer; empty: cancelled
    int fileDialogs = 0;
};

// ModuleParam frame: 0x73 0x02, header (block, slot), word, most significant byte first.
QByteArray paramFrame(int block, int slot, uint32_t word)
{
    const uint32_t header = 0x80000000u | (uint32_t(block) << 18) | (uint32_t(slot) << 8);
    QByteArray f("\x73\x02", 2);
    for (uint32_t v : {header, word})
        for (int s = 24; s >= 0; s -= 8)
            f.append(char(v >> s));
    return f;
}

QList<int> chainOf(const qor::PresetRecord& r)
{
    QList<int> c;
    for (int i = 0; i < 14; ++i)
        c << r.chain(i);
    return c;
}

class EditSafety : public ::testing::Test, protected PanelRigWith<EditDialogs> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    void TearDown() override { stop(); }

    void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(target, k, m); }
    // The frames of activating the current preset as it now is.
    std::vector<QByteArray> activationFrames()
    {
        takeReceived();
        w->model.activate();
        return takeReceived();
    }
};

TEST_F(EditSafety, KnobGestureUndoneAndRedoneSendsTheWordEachTime)
{
    selectRow(0);
    const qor::PresetRecord before = w->model.memory.presets[0];
    const uint32_t oldWord = before.moduleWord(7);
    uint32_t newWord = 0;
    qor::PresetRecord after;
    std::vector<QByteArray> undone, redone, again;
    inEditor(10, [&](qor::editors::TEditorForm* e) {  // the compressor, block 26
        qor::editors::EditorPot* pot = e->pots[0];
        QTest::mousePress(pot, Qt::LeftButton, {}, QPoint(0, 5));
        QTest::mouseMove(pot, QPoint(10, 5));
        QTest::mouseMove(pot, QPoint(30, 5));
        QTest::mouseRelease(pot, Qt::LeftButton, {}, QPoint(30, 5));
        after = w->model.memory.presets[0];
        newWord = after.moduleWord(7);
        EXPECT_EQ(takeReceived().size(), 2u);  // one word a move
        key(e, Qt::Key_Z, Qt::ControlModifier);
        undone = takeReceived();
        EXPECT_EQ(w->model.memory.presets[0], before);
        EXPECT_EQ(e->pots[0]->position, 0);  // the editor shows the old value again
        key(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        redone = takeReceived();
        EXPECT_EQ(w->model.memory.presets[0], after);
        key(e, Qt::Key_Z, Qt::ControlModifier);
        key(e, Qt::Key_Y, Qt::ControlModifier);
        again = takeReceived();
    });
    ASSERT_NE(newWord, oldWord);
    EXPECT_EQ(undone, std::vector<QByteArray>({paramFrame(26, 10, oldWord)}));
    EXPECT_EQ(redone, std::vector<QByteArray>({paramFrame(26, 10, newWord)}));
    EXPECT_EQ(again, std::vector<QByteArray>({paramFrame(26, 10, oldWord), paramFrame(26, 10, newWord)}));
    EXPECT_EQ(w->presetRows[0]->shownText(), "1. PRESET 1 *");
    key(w, Qt::Key_Z, Qt::ControlModifier);  // the panel's keys reach the same history
    EXPECT_EQ(w->model.memory.presets[0], before);
    EXPECT_EQ(w->presetRows[0]->shownText(), "1. PRESET 1");
}

TEST_F(EditSafety, ChainDropUndoneRestoresTheChainAndActivatesIt)
{
    selectRow(0);
    const QList<int> start = chainOf(w->model.memory.presets[0]);
    dragModule(w, 2, 6);
    ASSERT_NE(chainOf(w->model.memory.presets[0]), start);
    takeReceived();
    key(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(chainOf(w->model.memory.presets[0]), start);
    const auto sent = takeReceived();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().toHex(' '), "73 02 80 0c 00 00 40 00 00 04");
    EXPECT_EQ(sent, activationFrames());
}

TEST_F(EditSafety, UndoOfAnotherPresetRestoresItWithoutSending)
{
    selectRow(0);
    click(w->moduleImages[2], testskin::onOffPoint());  // phase on: block 30, slot 2
    const uint32_t on = w->model.memory.presets[0].moduleWord(9);
    EXPECT_EQ(takeReceived(), std::vector<QByteArray>({paramFrame(30, 2, on)}));
    selectRow(1);
    key(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->model.memory.presets[0].moduleWord(9), on ^ qor::ModuleOnBit);
    EXPECT_FALSE(w->model.marks.changed(0));
    key(w, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->model.memory.presets[0].moduleWord(9), on);
    EXPECT_TRUE(takeReceived().empty());
    // Back on preset 1 the same step sends its word again.
    selectRow(0);
    key(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(takeReceived(), std::vector<QByteArray>({paramFrame(30, 2, on ^ qor::ModuleOnBit)}));
}

TEST_F(EditSafety, CompareSwitchesBetweenStoredAndEditedOnTheUnit)
{
    selectRow(0);
    key(w, Qt::Key_F2);  // unchanged: nothing to compare
    EXPECT_TRUE(takeReceived().empty());
    EXPECT_FALSE(w->model.comparing());

    const qor::PresetRecord stored = w->model.memory.presets[0];
    dragModule(w, 2, 6);
    const qor::PresetRecord edited = w->model.memory.presets[0];
    takeReceived();
    key(w, Qt::Key_F2);
    const auto b = takeReceived();
    EXPECT_TRUE(w->model.comparing());
    EXPECT_TRUE(w->nameLabel->shownText().startsWith("B: stored")) << w->nameLabel->shownText().toStdString();
    EXPECT_EQ(w->model.memory.presets[0], edited);  // the image keeps the edits

    // The editors are read-only while the stored preset plays.
    inEditor(10, [&](qor::editors::TEditorForm* e) {
        QTest::mousePress(e->pots[0], Qt::LeftButton, {}, QPoint(0, 5));
        QTest::mouseMove(e->pots[0], QPoint(30, 5));
        QTest::mouseRelease(e->pots[0], Qt::LeftButton, {}, QPoint(30, 5));
        key(e, Qt::Key_Space);
    });
    EXPECT_EQ(w->model.memory.presets[0], edited);
    EXPECT_TRUE(takeReceived().empty());

    key(w, Qt::Key_F2);
    const auto a = takeReceived();
    EXPECT_FALSE(w->model.comparing());
    EXPECT_EQ(w->nameLabel->shownText(), "Preset 1: \"PRESET 1\"");
    EXPECT_EQ(a, activationFrames());
    w->model.memory.presets[0] = stored;
    EXPECT_EQ(b, activationFrames());
    EXPECT_NE(a, b);

    // The row's menu offers the same; selecting another preset returns to the edited side.
    w->model.memory.presets[0] = edited;
    w->popupTarget = 0;
    emit w->PopupMenu1->aboutToShow();
    ASSERT_TRUE(w->CompareItem->isEnabled());
    w->CompareItem->trigger();
    EXPECT_TRUE(w->model.comparing());
    selectRow(3);
    EXPECT_FALSE(w->model.comparing());
}

// What the question before exit does with each answer, through the exit button and
// the window system's close.
TEST_F(EditSafety, ExitWithChangedPresetsAsksFirst)
{
    struct Case {
        const char* what;
        bool change;
        ExitChoice answer;
        QString file;  // Save to File's dialog; empty: cancelled
        int questions;
        bool exits;
        bool unitWritten;
    } cases[] = {
        {"nothing changed", false, ExitChoice::Cancel, {}, 0, true, false},
        {"cancel", true, ExitChoice::Cancel, {}, 1, false, false},
        {"exit without saving", true, ExitChoice::ExitWithoutSaving, {}, 1, true, false},
        {"save to file, dialog cancelled", true, ExitChoice::SaveToFile, {}, 1, false, false},
        {"save to unit", true, ExitChoice::SaveToUnit, {}, 1, true, true},
    };
    for (const Case& c : cases) {
        for (bool viaClose : {false, true}) {
            TearDown();
            SetUp();
            selectRow(0);
            if (c.change)
                click(w->moduleImages[2], testskin::onOffPoint());
            const qor::PresetRecord edited = w->model.memory.presets[0];
            dialogs.exitTexts.clear();
            dialogs.exitAnswer = c.answer;
            takeReceived();
            QSignalSpy exits(w, &TTLQForm::exitRequested);
            const bool closed = viaClose ? w->close() : (click(w->exitButton), exits.count() == 1);
            const std::string what = std::string(c.what) + (viaClose ? " (close)" : " (exit button)");
            EXPECT_EQ(dialogs.exitTexts.size(), c.questions) << what;
            EXPECT_EQ(closed, c.exits) << what;
            EXPECT_TRUE(qor::SameContent(w->model.memory.presets[0], edited)) << what;  // edits kept, never reset
            bool wrote = false;
            for (const QByteArray& f : takeReceived())
                wrote |= uint8_t(f[0]) == 0x31;  // MemWrite
            EXPECT_EQ(wrote, c.unitWritten) << what;
            if (c.questions)
                EXPECT_TRUE(dialogs.exitTexts[0].contains("1 preset has changed")) << what;
            if (c.unitWritten)
                EXPECT_FALSE(w->model.marks.anyChanged()) << what;
        }
    }
}

TEST(ExitQuestion, BoxCarriesCaptionAndTheSavesOffered)
{
  struct Case {
        RemoteDialogs::ExitOffer offer;
        QStringList buttons;
    } cases[] = {{{true, false}, {"Cancel", "Exit without saving", "Save to File", "Save to Unit"}},
                 {{false, true}, {"Cancel", "Exit without saving", "Save to Card", "Save to File"}},
                 {{true, true}, {"Cancel", "Exit without saving", "Save to Card", "Save to File", "Save to Unit"}}};
  for (const Case& c : cases) {
    QtRemoteDialogs real;
    QString caption;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        caption = box->windowTitle();
        QAbstractButton* drop = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            buttons << b->text();
            if (b->text() == "Exit without saving")
                drop = b;
        }
        buttons.sort();
        if (drop)
            drop->click();
        else
            box->reject();
    });
    EXPECT_EQ(real.exitQuestion(nullptr, "1 preset has changed", c.offer), ExitChoice::ExitWithoutSaving);
    EXPECT_EQ(caption, "QOR");
    EXPECT_EQ(buttons, c.buttons);
  }
}

// LOAD FROM UNIT and OPEN FILE ask before they replace changed presets.
TEST_F(EditSafety, LoadsAskBeforeReplacingChangedPresets)
{
    selectRow(0);
    const QString question = "QOR: 1 changed preset has not been saved and will be replaced.\nLoad anyway?";
    // Nothing changed: no question.
    click(w->loadQorButton);
    EXPECT_FALSE(dialogs.messages.contains(question));
    takeReceived();

    click(w->moduleImages[2], testskin::onOffPoint());
    const qor::PresetRecord edited = w->model.memory.presets[0];
    dialogs.messages.clear();
    dialogs.answerYes = false;
    takeReceived();
    click(w->loadQorButton);
    EXPECT_EQ(dialogs.messages, QStringList({question}));
    EXPECT_TRUE(takeReceived().empty());  // No: the unit is not even asked

    dialogs.messages.clear();
    dialogs.file = skinDir.path() + "/qor.ini";  // never read: the answer is No
    click(w->loadDiskButton);
    EXPECT_EQ(dialogs.messages, QStringList({question}));
    EXPECT_EQ(w->model.memory.presets[0], edited);
    EXPECT_TRUE(w->model.marks.changed(0));
}

} // namespace

// Input that reaches an editor while its word waits for a late acknowledgement: refused,
// so the editor, the panel and the unit end on the same word, and each gesture stays one
// undo step. A knob held by the mouse goes on following the pointer after a key.
TEST_F(EditSafety, EditorInputDuringALateSendIsRefused)
{
    enum class During { Undo, Compare, Space, Switch, Step, WheelOtherKnob, KeyWhileDragging };
    struct Case {
        const char* name;
        During during;
    } cases[] = {{"Ctrl+Z", During::Undo},         {"F2", During::Compare},
                 {"Space", During::Space},         {"on/off switch", During::Switch},
                 {"PgUp again", During::Step},    {"wheel on another knob", During::WheelOtherKnob},
                 {"key during a drag", During::KeyWhileDragging}};
    selectRow(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->model.undoStack.clear();
        w->model.memory.presets[0].setModuleWord(7, 0x10000A00);  // compressor on
        w->model.marks.markStored(qor::PresetCoverage::Internal);
        qorsim::Faults late;
        late.answerDelayMs[0x73] = 400;
        sim.setFaults(late);
        bool injected = false;
        int dragEnd = -1;
        inEditor(10, [&](qor::editors::TEditorForm* e) {
            qor::editors::EditorPot* ratio = e->pots[0];
            qor::editors::EditorPot* gain = e->pots[2];
            QTimer::singleShot(150, [&] {
                injected = w->session.comm.waiting();  // the word is still on its way
                switch (c.during) {
                case During::Undo: key(e, Qt::Key_Z, Qt::ControlModifier); break;
                case During::Compare: key(e, Qt::Key_F2); break;
                case During::Space: key(e, Qt::Key_Space); break;
                case During::Switch: click(e->onOffSwitch); break;
                case During::Step: key(e, Qt::Key_PageUp); break;
                case During::WheelOtherKnob: turnWheel(gain, {5, 5}, 120); break;
                case During::KeyWhileDragging: key(e, Qt::Key_Left); break;
                }
            });
            if (c.during == During::KeyWhileDragging) {
                QTest::mousePress(ratio, Qt::LeftButton, {}, QPoint(0, 5));
                QTest::mouseMove(ratio, QPoint(10, 5));  // sends; the key lands in its wait
                QTest::mouseMove(ratio, QPoint(30, 5));  // still held: follows the pointer
                dragEnd = ratio->position;
                QTest::mouseRelease(ratio, Qt::LeftButton, {}, QPoint(30, 5));
            } else {
                click(ratio);  // the last knob touched, unchanged
                key(e, Qt::Key_PageUp);
            }
            QTest::qWait(500);  // every late acknowledgement is in
            EXPECT_EQ(e->word(), w->model.memory.presets[0].moduleWord(7));
        });
        sim.setFaults({});
        EXPECT_TRUE(injected) << "the input did not land inside the send";
        if (dragEnd >= 0)
            EXPECT_GT(dragEnd, 10) << "the drag stopped following the pointer";
        // The unit's last word for the compressor is the one the panel holds.
        uint32_t last = 0;
        for (const QByteArray& p : takeReceived())
            if (p.size() == 10 && p.startsWith(QByteArray("\x73\x02", 2)))
                last = uint32_t(uint8_t(p[6])) << 24 | uint32_t(uint8_t(p[7])) << 16 | uint32_t(uint8_t(p[8])) << 8
                       | uint8_t(p[9]);
        EXPECT_EQ(last, w->model.memory.presets[0].moduleWord(7));
        EXPECT_FALSE(w->model.comparing());
        EXPECT_EQ(w->model.undoStack.count(), 1) << "one gesture, one step";
        w->model.undoStack.undo();
        EXPECT_EQ(w->model.memory.presets[0].moduleWord(7), 0x10000A00u) << "one undo brings the gesture back whole";
        takeReceived();
    }
}

// An editor belongs to its module, not to the slot it was opened on: after the move is
// undone under it, its words go to where the module is again.
TEST_F(EditSafety, EditorSendsToWhereItsModuleIsAfterAnUndoneMove)
{
    selectRow(5);
    ASSERT_EQ(w->model.current()->chain(10), 3);  // the compressor
    dragModule(w, 10, 8);
    ASSERT_EQ(w->model.current()->chain(8), 3);
    takeReceived();
    std::vector<QByteArray> knob;
    inEditor(8, [&](qor::editors::TEditorForm* e) {
        EXPECT_EQ(e->slot(), 8);
        key(e, Qt::Key_Z, Qt::ControlModifier);  // the move undone: back in slot 10
        EXPECT_EQ(w->model.current()->chain(10), 3);
        EXPECT_EQ(e->slot(), 10);
        takeReceived();
        click(e->pots[0]);
        key(e, Qt::Key_PageUp);
        knob = takeReceived();
    });
    ASSERT_EQ(knob.size(), 1u);
    EXPECT_EQ(knob[0], paramFrame(26, 10, w->model.current()->moduleWord(7)));
}

// The exit question offers the saves that keep what changed, reports a save that failed
// and keeps the program open after it.
TEST_F(EditSafety, ExitOffersWhatTheChangesNeedAndStaysAfterAFailedSave)
{
    // A changed card preset: the card is offered, the unit is not, and the card's save
    // ends the question.
    selectRow(17);  // the first card preset
    w->model.current()->setName("Card edit");
    w->model.recordEdit(w->model.memory.currentPreset, qor::PresetRecord{}, UnitNotice{}, "Rename");
    ASSERT_TRUE(w->model.marks.changedIn(qor::PresetCoverage::Card) > 0);
    ASSERT_EQ(w->model.marks.changedIn(qor::PresetCoverage::Internal), 0);
    dialogs.exitAnswers = {ExitChoice::SaveToCard};
    dialogs.exitAnswer = ExitChoice::Cancel;
    EXPECT_TRUE(w->confirmExit());
    ASSERT_EQ(dialogs.offers.size(), 1u);
    EXPECT_FALSE(dialogs.offers[0].unit);
    EXPECT_TRUE(dialogs.offers[0].card);
    EXPECT_FALSE(w->model.marks.anyChanged());

    // A unit that never reports ready after the block preparation: the save says so, the
    // marks stay, and the program stays open.
    selectRow(0);
    w->model.current()->setName("Internal edit");
    w->model.recordEdit(w->model.memory.currentPreset, qor::PresetRecord{}, UnitNotice{}, "Rename");
    qorsim::Faults never;
    never.busyPolls = 100;
    never.refuseWhileBusy = true;
    sim.setFaults(never);
    dialogs.offers.clear();
    dialogs.messages.clear();
    dialogs.exitAnswers = {ExitChoice::SaveToUnit};
    EXPECT_FALSE(w->confirmExit());
    sim.setFaults({});
    EXPECT_TRUE(dialogs.messages.contains("QOR: Error while Transmission")) << dialogs.messages.join('|').toStdString();
    EXPECT_TRUE(w->model.marks.anyChanged());
}

// While B plays, every view shows B: the module row's switches, and an open editor,
// which says it is read-only; a cancelled SAVE TO FILE leaves B playing; F2 in the
// editor brings A back everywhere.
TEST_F(EditSafety, WhileBPlaysEveryViewShowsB)
{
    selectRow(0);
    const bool storedOn = w->model.current()->moduleWord(7) & 0x10000000;
    click(w->moduleImages[10], testskin::onOffPoint());  // A: the compressor switched over
    takeReceived();
    auto lit = [&] { return QColor(w->moduleImages[10]->grab().toImage().pixel(2, 2)) == testskin::Select; };
    ASSERT_EQ(lit(), !storedOn);
    key(w, Qt::Key_F2);
    ASSERT_TRUE(w->model.comparing());
    EXPECT_EQ(lit(), storedOn) << "the row shows A while B plays";
    EXPECT_TRUE(w->nameLabel->shownText().startsWith("B: stored"));
    dialogs.file.clear();
    click(w->saveDiskButton);
    EXPECT_EQ(dialogs.fileDialogs, 1);
    EXPECT_TRUE(w->model.comparing()) << "a cancelled file dialog ended B";
    inEditor(10, [&](qor::editors::TEditorForm* e) {
        EXPECT_EQ(bool(e->word() & 0x10000000), storedOn);
        ASSERT_NE(e->readOnlyMark(), nullptr);
        EXPECT_TRUE(e->readOnlyMark()->isVisible());
        key(e, Qt::Key_F2);
        EXPECT_FALSE(w->model.comparing());
        EXPECT_EQ(bool(e->word() & 0x10000000), !storedOn);
        EXPECT_FALSE(e->readOnlyMark()->isVisible());
    });
    EXPECT_EQ(lit(), !storedOn);
}

// The start-up list holds placeholders: SAVE TO UNIT asks before it writes them over the
// unit's presets, and No writes nothing; the name box says the names are not the unit's.
TEST_F(EditSafety, PlaceholdersAreNotSavedOverTheUnitWithoutAQuestion)
{
    EXPECT_EQ(w->nameLabel->shownText(), TTLQForm::PlaceholderHint);
    dialogs.answerYes = false;
    click(w->saveQorButton);
    EXPECT_TRUE(takeReceived().empty()) << "placeholders written after No";
    EXPECT_TRUE(dialogs.messages.contains(QString("QOR: ") + TTLQForm::PlaceholderSaveQuestion));
    // Yes writes them; from then on the unit holds what the list shows: no hint, and the
    // next save asks nothing.
    dialogs.messages.clear();
    dialogs.answerYes = true;
    click(w->saveQorButton);
    EXPECT_GT(takeReceived().size(), 1000u);
    EXPECT_NE(w->nameLabel->shownText(), TTLQForm::PlaceholderHint);
    dialogs.messages.clear();
    click(w->saveQorButton);
    EXPECT_FALSE(dialogs.messages.contains(QString("QOR: ") + TTLQForm::PlaceholderSaveQuestion));
}
