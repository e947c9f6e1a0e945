// About and warning windows, and the panel's small rules (numbers, elevator, chain).
#include "link/Comm.h"
#include "link/FakePort.h"
#include "link/Frame.h"
#include "link/Searchu.h"
#include "presets/PresetRecord.h"
#include "remote/AboutBox.h"
#include "modules/ModuleKinds.h"
#include "link/FirmwareVersionQuery.h"
#include "panel/PresetList.h"
#include "remote/ProgramVersion.h"
#include "remote/WarnOkForm.h"
#include "remote/WarnYesNoForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "../CaptionFit.h"

using namespace qor;

namespace {

// Runs f on the modal window once it is up.
void onModal(std::function<void(QWidget*)> f)
{
    // A zero-delay timer fires only once an event loop runs, which here is the dialog's exec(), so
    // the active modal widget is that dialog. A failing ASSERT returns only from this lambda.
    QTimer::singleShot(0, [f] {
        QWidget* m = QApplication::activeModalWidget();
        ASSERT_NE(m, nullptr);
        f(m);
    });
}

TEST(ProgramVersion, FourPartsAsMajorMinorBuildRelease)
{
    // Minor, build and release are each printed as two digits with zero padding; major is not
    // padded.
    EXPECT_EQ(remoteSoftwareVersionText(4, 1, 0, 0), "QOR Remote Software 4.01 00.00");
    EXPECT_EQ(remoteSoftwareVersionText(1, 0, 0, 1), "QOR Remote Software 1.00 00.01");
    EXPECT_EQ(remoteSoftwareVersionText(12, 34, 5, 67), "QOR Remote Software 12.34 05.67");
}

TEST(AboutBox, ShowsSkinProgramAndFirmwareVersions)
{
    std::optional<std::pair<uint8_t, uint8_t>> answer;
    // The callback gives an empty optional until answer is set, so the box starts at 0.00.
    TAboutBox box(nullptr, 1.2f, [&] { return answer; });
    EXPECT_EQ(box.INIVersion->text(), "QOR.INI Version 1.20");
    EXPECT_EQ(box.Version->text(), remoteSoftwareVersionText());
    EXPECT_EQ(box.IVersion->text(), "QOR digital Software 0.00");
    answer = std::make_pair(uint8_t(0x01), uint8_t(0x05));
    // FormShow asks the callback again each time it runs.
    box.FormShow();
    EXPECT_EQ(box.IVersion->text(), "QOR digital Software 1.05");
    answer.reset();  // no answer: the last version read stays
    box.FormShow();
    EXPECT_EQ(box.IVersion->text(), "QOR digital Software 1.05");
    EXPECT_EQ(box.windowTitle(), "Info");
    // An empty callback is accepted; skin version 0.0 shows as 0.00.
    TAboutBox noKey(nullptr, 0.0f, {});
    EXPECT_EQ(noKey.INIVersion->text(), "QOR.INI Version 0.00");
}

// The unit's answer to GetVersion, through the port, as the About window shows it.
TEST(AboutBox, FirmwareVersionOnlyFromAnAnswerOfTwoBytes)
{
    const struct {
        const char* what;
        QByteArray reply; // data bytes of the answer frame; empty: no answer
        const char* shown;
    } cases[] = {
        {"two bytes", QByteArray("\x02\x16", 2), "QOR digital Software 2.16"},
        {"more than two", QByteArray("\x01\x05\x09", 3), "QOR digital Software 1.05"},
        // One byte: the second number would be the frame's checksum.
        {"one byte", QByteArray("\x02", 1), "QOR digital Software 0.00"},
        {"no answer", QByteArray(), "QOR digital Software 0.00"},
    };
    for (const auto& c : cases) {
        TComm comm;
        // The fake unit answers only a frame whose decoded payload is the single byte 0xF1. Every
        // other frame, and every case with an empty reply, gets no bytes back.
        comm.setPort(FakePort::answering([&](const QByteArray& w) {
            const auto p = frame::decode(w);
            const bool asked = p && p->size() == 1 && uint8_t(p->at(0)) == 0xF1;
            return asked && !c.reply.isEmpty() ? frame::answer(c.reply) : QByteArray();
        }));
        comm.Com = 1;
        comm.Open();
        TAboutBox box(nullptr, 1.0f, [&] { return QueryFirmwareVersion(comm); });
        box.FormShow();
        EXPECT_EQ(box.IVersion->text(), c.shown) << c.what;
    }
}

// Every caption of the panel's dialogs fits its control at the font in use.
TEST(Dialogs, NoCaptionIsCutOff)
{
    TAboutBox about(nullptr, 1.2f, {});
    TWarnOkForm warnOk;
    TWarnYesNoForm warnYesNo;
    TSearchForm search;
    // Each dialog is shown so its layout is computed before its captions are measured. An empty
    // joined list means nothing is clipped.
    for (QWidget* w : std::initializer_list<QWidget*>{&about, &warnOk, &warnYesNo, &search}) {
        w->show();
        EXPECT_EQ(captionfit::clippedCaptions(w).join('\n').toStdString(), "") << qPrintable(w->windowTitle());
        w->hide();
    }
}

TEST(WarnOkForm, TickedBoxReachesTheCallerAndTheNextShowingStartsClear)
{
    TWarnOkForm form;
    // The handler is queued before exec(). It checks that the box starts clear, ticks it and
    // presses Button1.
    onModal([](QWidget* m) {
        auto* f = qobject_cast<TWarnOkForm*>(m);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->CheckBox1->isChecked());
        f->CheckBox1->setChecked(true);
        f->Button1->click();
    });
    form.exec();
    EXPECT_TRUE(form.dontShowAgain());
    // On the second showing the box must start clear again, and leaving it clear resets
    // dontShowAgain.
    onModal([](QWidget* m) {
        auto* f = qobject_cast<TWarnOkForm*>(m);
        EXPECT_FALSE(f->CheckBox1->isChecked());
        f->Button1->click();
    });
    form.exec();
    EXPECT_FALSE(form.dontShowAgain());
    EXPECT_EQ(form.windowTitle(), "Warning");
    EXPECT_EQ(form.CheckBox1->text(), "don't show this message again");
}

TEST(WarnYesNoForm, OnlyYesIsYes)
{
    TWarnYesNoForm form;
    struct Case {
        const char* how;
        int result;
    } cases[] = {{"yes", TWarnYesNoForm::ResultYes}, {"no", TWarnYesNoForm::ResultNo}, {"close", QDialog::Rejected}};
    for (const auto& c : cases) {
        const QString how = c.how;
        onModal([how](QWidget* m) {
            auto* f = qobject_cast<TWarnYesNoForm*>(m);
            if (how == "yes")
                f->Button1->click();
            else if (how == "no")
                f->Button2->click();
            else
                f->reject();
        });
        EXPECT_EQ(form.exec(), c.result) << c.how;
    }
}

TEST(PresetList, NumbersOfRecordsAndRows)
{
    struct Case {
        int record;
        const char* label;
    } cases[] = {{0, "1"}, {1, "51"}, {2, "2"}, {98, "50"}, {99, "100"}, {100, "A"}, {102, "B"}, {104, "C"}};
    for (const auto& c : cases)
        EXPECT_EQ(presetlist::presetLabel(c.record), c.label) << c.record;
    EXPECT_EQ(presetlist::recordOfRow(0, 0), 0);
    // Row 16 at offset 83 is preset 100; row 18 gives record 102, labelled B, even at offset 40.
    EXPECT_EQ(presetlist::recordOfRow(16, 83), 99);  // preset 100
    EXPECT_EQ(presetlist::recordOfRow(0, 83), presetlist::recordOfPreset(84));
    EXPECT_EQ(presetlist::recordOfRow(18, 40), 102);
    EXPECT_EQ(presetlist::rowText(18, 0, ""), "B. ");
}

TEST(PresetList, ElevatorTrack)
{
    // ymaxmin 100,300 with a 20-pixel elevator: T 100, B 281.
    EXPECT_EQ(presetlist::elevatorTop(0, 100, 281), 100);
    // Offset 40 on a track from 100 to 281 gives 100 + 40*181/83 = 187 after truncation.
    EXPECT_EQ(presetlist::elevatorTop(40, 100, 281), 187);
    EXPECT_EQ(presetlist::elevatorTop(83, 100, 281), 281);
    // Going back, position 187 gives 39 and 188 gives 40. Positions above the track clamp to 0,
    // and positions below it clamp to 83.
    EXPECT_EQ(presetlist::offsetForElevator(187, 100, 281), 39);
    EXPECT_EQ(presetlist::offsetForElevator(188, 100, 281), 40);
    EXPECT_EQ(presetlist::offsetForElevator(99, 100, 281), 0);
    EXPECT_EQ(presetlist::offsetForElevator(900, 100, 281), 83);
    // No room on the track: offset 0, and no division by zero.
    EXPECT_EQ(presetlist::offsetForElevator(150, 100, 100), 0);
    EXPECT_EQ(presetlist::offsetForElevator(150, 100, 91), 0);
}

TEST(ModuleKinds, MarkerAndTable)
{
    // Deesser carries the marker from 4 on and Eq3 from 8 on, by these cases.
    EXPECT_FALSE(carriesMarker(ModDeesser, 3));
    EXPECT_TRUE(carriesMarker(ModDeesser, 4));
    EXPECT_FALSE(carriesMarker(ModEq3, 4));
    EXPECT_FALSE(carriesMarker(ModEq3, 7));
    EXPECT_TRUE(carriesMarker(ModEq3, 8));
    EXPECT_FALSE(carriesMarker(ModDelay, 2));  // fixed modules never carry it
    EXPECT_FALSE(carriesMarker(1, 2));
    // Kinds 1 and 16 have no table entry.
    EXPECT_EQ(moduleKindInfo(1), nullptr);
    EXPECT_EQ(moduleKindInfo(16), nullptr);
    EXPECT_EQ(moduleKindInfo(ModReverb)->slotAdd, 3);
    EXPECT_EQ(moduleKindInfo(ModPhase)->block, 30);
}

TEST(ModuleKinds, MoveIsARemovalAndAnInsertion)
{
    uint8_t chain[14] = {10, 4, 5, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9, 15};
    const std::vector<uint8_t> start(chain, chain + 14);
    // Takes the value at index 2 (5) out and inserts it at index 6, so indices 3 to 6 shift left
    // by one. Moving it from 6 back to 2 restores the start.
    moveChainSlot(chain, 14, 2, 6);
    EXPECT_EQ(std::vector<uint8_t>(chain, chain + 14),
              std::vector<uint8_t>({10, 4, 7, 11, 12, 13, 5, 14, 2, 6, 3, 8, 9, 15}));
    moveChainSlot(chain, 14, 6, 2);
    EXPECT_EQ(std::vector<uint8_t>(chain, chain + 14), start);
}

} // namespace
