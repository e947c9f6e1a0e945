// The configuration window driven through its real widgets against the unit: menus and
// controls during transfers, edits kept, About, start-up identities, the screen reader.
#include "MainFormFixture.h"

using namespace mainformtest;

TEST_F(MainFormTest, MenusAreOffWhileATransferRuns)
{
    bool checked = false;
    bool menusOffDuringWait = true;
    bool progressShown = true;
    form->Comm1.setPort(FakePort::answering(
        [](const QByteArray& w) {
            const auto p = frame::decode(w);
            if (!p || p->isEmpty())
                return QByteArray();
            return uint8_t(p->at(0)) < 0x80 ? QByteArray(1, char(frame::Ack)) : frame::answer(QByteArray(16, 'b'));
        }));
    form->Comm1.Com = 1;
    form->Comm1.Open();
    form->setUnitPresent(true);
    form->transfers().wait = [](int) {};
    form->transfers().processEvents = [&] {
        checked = true;
        menusOffDuringWait &= !form->menuBar()->isEnabled() && !form->UnitMenu->menuAction()->isEnabled();
        progressShown &= form->StartForm->isVisible();
    };
    form->SavetoUnit1Click();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(menusOffDuringWait);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(form->StartForm->Label7->text(), "Load Configuration to QOR");
    EXPECT_FALSE(form->StartForm->isVisible());
    EXPECT_TRUE(form->menuBar()->isEnabled());
    EXPECT_TRUE(form->UnitMenu->menuAction()->isEnabled());
    EXPECT_EQ(dialogs->boxes, QStringList{"REZorerove|Save to unit ?"});
    // Confirmed in the status line.
    EXPECT_EQ(form->statusBar()->currentMessage(), "Configuration saved to the unit");
}

// The controls that change the record are off while a transfer runs (it took
// the record at its start), and on again afterwards.
TEST_F(MainFormTest, ControlsAreOffWhileATransferRuns)
{
    form->Comm1.setPort(FakePort::answering([](const QByteArray& w) {
        const auto p = frame::decode(w);
        if (!p || p->isEmpty())
            return QByteArray();
        return uint8_t(p->at(0)) < 0x80 ? QByteArray(1, char(frame::Ack)) : frame::answer(QByteArray(16, 'b'));
    }));
    form->Comm1.Com = 1;
    form->Comm1.Open();
    form->setUnitPresent(true);
    form->show();
    form->transfers().wait = [](int) {};
    bool checked = false, off = true;
    form->transfers().processEvents = [&] {
        checked = true;
        off &= !form->Frequency->isEnabled() && !form->Poti[1]->isEnabled() && !form->TriggerOut[0]->isEnabled() &&
               !form->Frequency->button(1)->isEnabled();
    };
    form->SavetoUnit1Click();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(off);
    EXPECT_TRUE(form->Frequency->button(1)->isEnabled());
    EXPECT_TRUE(form->Poti[1]->isEnabled());
}

// Cancel (or Escape) on the progress window while the unit prepares its
// block: nothing written, the configuration not saved, and it says so.
TEST_F(MainFormTest, CancelWhileTheUnitIsBusy)
{
    QList<QByteArray> payloads;
    form->Comm1.setPort(FakePort::answering([&](const QByteArray& w) {
        const auto p = frame::decode(w);
        if (!p || p->isEmpty())
            return QByteArray();
        payloads << *p;
        // Never ready after the preparation.
        return uint8_t(p->at(0)) < 0x80 ? QByteArray(1, char(frame::Ack)) : QByteArray();
    }));
    form->Comm1.Com = 1;
    form->Comm1.Open();
    form->setUnitPresent(true);
    form->show();
    form->transfers().wait = [](int) {};
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        payloads.clear();
        dialogs->boxes.clear();
        int polls = 0;
        form->transfers().processEvents = [&] {
            if (++polls != 2)
                return;
            ASSERT_TRUE(form->StartForm->CancelButton->isVisible());
            if (escape)
                QTest::keyClick(form->StartForm, Qt::Key_Escape);
            else
                QTest::mouseClick(form->StartForm->CancelButton, Qt::LeftButton);
        };
        form->SavetoUnit1Click();
        EXPECT_EQ(polls, 2);
        for (const QByteArray& p : payloads)
            EXPECT_NE(uint8_t(p.at(0)), 0x31) << p.toHex().constData();
        EXPECT_EQ(dialogs->boxes.last(), "QOR|Save to Unit cancelled.\nThe configuration was not saved.");
        EXPECT_FALSE(form->StartForm->isVisible());
        EXPECT_FALSE(form->StartForm->CancelButton->isVisible());
        EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
    }
}

// A load that breaks off part-way leaves the window's edits and the title's
// mark as they were.
TEST_F(MainFormTest, FailedLoadKeepsTheEdits)
{
    int reads = 0;
    form->Comm1.setPort(FakePort::answering([&](const QByteArray& w) {
        const auto p = frame::decode(w);
        if (!p || p->isEmpty() || uint8_t(p->at(0)) != 0xB0)
            return QByteArray();
        return ++reads <= 1 ? frame::answer(QByteArray(16, '\x01')) : QByteArray();
    }));
    form->Comm1.Com = 1;
    form->Comm1.Open();
    form->setUnitPresent(true);
    form->document().newConfiguration(*form);
    form->MeterMode->setItemIndex(1);
    form->Poti[1]->setPosition(-7);
    const ConfigRecord before = form->document().record;
    ASSERT_TRUE(form->windowTitle().endsWith("NoName.tlq*"));
    dialogs->saveChanges = {ConfigDialogs::SaveChanges::Discard};
    form->LoadfromUnit1Click();
    EXPECT_EQ(form->MeterMode->itemIndex(), 1);
    EXPECT_EQ(form->Poti[1]->Position(), -7);
    EXPECT_EQ(form->document().record, before);
    EXPECT_TRUE(form->windowTitle().endsWith("NoName.tlq*"));
    ASSERT_FALSE(dialogs->boxes.isEmpty());
    EXPECT_TRUE(dialogs->boxes.last().startsWith("QOR|Error while Transmission!")) << dialogs->boxes.last().toStdString();
}

// An edited record is marked in the title; New, Open, Load from Unit and Exit
// ask "Save changes?" first: Cancel keeps everything, Discard goes on, Save
// saves first.
TEST_F(MainFormTest, EditsAreMarkedAndNotLostWithoutAQuestion)
{
    QTemporaryDir dir;
    const QString prev = QDir::currentPath();
    QDir::setCurrent(dir.path());
    form->New1Click();
    EXPECT_TRUE(form->windowTitle().endsWith("NoName.tlq"));
    EXPECT_FALSE(form->model().modified());
    EXPECT_EQ(dialogs->saveChangesAsked, 0);

    // Unchanged: no question.
    form->New1Click();
    EXPECT_EQ(dialogs->saveChangesAsked, 0);

    form->Frequency->setItemIndex(1);
    EXPECT_TRUE(form->windowTitle().endsWith("NoName.tlq*"));
    // Back as it was: no longer edited.
    form->Frequency->setItemIndex(0);
    EXPECT_TRUE(form->windowTitle().endsWith("NoName.tlq"));
    form->Frequency->setItemIndex(1);

    // Cancel: New, Open and Exit change nothing.
    dialogs->saveChanges = {ConfigDialogs::SaveChanges::Cancel, ConfigDialogs::SaveChanges::Cancel,
                            ConfigDialogs::SaveChanges::Cancel};
    dialogs->openName = dir.filePath("other.tlq");
    form->New1Click();
    form->Open1Click();
    form->show();
    EXPECT_FALSE(form->close());
    EXPECT_EQ(dialogs->saveChangesAsked, 3);
    EXPECT_EQ(form->Frequency->itemIndex(), 1);
    EXPECT_TRUE(form->windowTitle().endsWith("NoName.tlq*"));

    // Save: the Save as dialog, then New goes on.
    dialogs->saveChanges = {ConfigDialogs::SaveChanges::Save};
    dialogs->saveName = dir.filePath("kept.tlq");
    form->New1Click();
    EXPECT_EQ(form->Frequency->itemIndex(), 0);
    QFile kept(dir.filePath("kept.tlq"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(uint8_t(kept.readAll().at(4)) & 1, 1);

    // Discard: the edit goes.
    form->Frequency->setItemIndex(1);
    dialogs->saveChanges = {ConfigDialogs::SaveChanges::Discard};
    form->New1Click();
    EXPECT_EQ(form->Frequency->itemIndex(), 0);
    EXPECT_FALSE(form->windowTitle().endsWith("*"));

    // A save clears the mark.
    form->Frequency->setItemIndex(1);
    dialogs->saveName = dir.filePath("b.tlq");
    form->Saveas1Click();
    EXPECT_EQ(form->windowTitle(), "REZorerove - Configuration - " + dir.filePath("b.tlq"));
    EXPECT_TRUE(form->close());
    QDir::setCurrent(prev);
}

// The About window asks a unit that answers the version query with `data`, and nothing else.
static void showVersionAnswer(TMainForm& form, const QByteArray& data)
{
    form.Comm1.setPort(FakePort::answering([data](const QByteArray& w) {
        const auto p = frame::decode(w);
        return (p && p->size() == 1 && uint8_t(p->at(0)) == 0xF1) ? frame::answer(data) : QByteArray();
    }));
    form.Comm1.Com = 1;
    form.Comm1.Open();
    form.AboutBox->refreshVersions();
}

TEST_F(MainFormTest, AboutShowsFirmwareAndProgramVersion)
{
    showVersionAnswer(*form, QByteArray("\x02\x16", 2));
    EXPECT_EQ(form->AboutBox->IVersion->text(), "REZorerove Software 2.16");
    EXPECT_EQ(form->AboutBox->Version->text(), programVersionText());
    EXPECT_TRUE(programVersionText().startsWith("Configuration Software "));
}

TEST_F(MainFormTest, AboutKeepsFirmwareTextOnAReplyTooShortForAVersion)
{
    // One data byte: the second number would be the frame's checksum.
    showVersionAnswer(*form, QByteArray("\x02", 1));
    EXPECT_EQ(form->AboutBox->IVersion->text(), "REZorerove Software 1.00");
}

struct StartCase {
    const char* identity;
    bool present;
};

class StartUp : public MainFormTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, UnitPresentOnlyForAQorIdentity)
{
    QTemporaryDir dir;
    qorsim::Options o;
    o.identity = GetParam().identity;
    qorsim::Simulator sim(o);
    ASSERT_TRUE(sim.start(dir.path(), 6));
    qputenv("QOR_PORT_DIR", dir.path().toLocal8Bit());
    // A device that answers as something else is no unit: the search window asks whether
    // to go on without one (Yes here).
    bool asked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() == form->SearchForm) {
            asked = true;
            QTest::mouseClick(form->SearchForm->BitBtn1, Qt::LeftButton);
        }
    });
    answer.start(10);
    ASSERT_TRUE(form->startUp({"-com", "6"}));
    answer.stop();
    EXPECT_EQ(asked, !GetParam().present);
    EXPECT_EQ(form->unitPresent(), GetParam().present);
    EXPECT_EQ(form->UnitMenu->menuAction()->isEnabled(), GetParam().present);
    EXPECT_EQ(form->FirmwareUpdate1->isEnabled(), GetParam().present);
    EXPECT_EQ(form->windowTitle(), "REZorerove - Configuration - NoName.tlq");
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Identities, StartUp,
                         ::testing::Values(StartCase{"QOR digital", true}, StartCase{"XYZ digital", false}));

TEST_F(MainFormTest, LoadFromUnitMenuShowsTheUnitsRecord)
{
    QTemporaryDir dir;
    qorsim::Simulator sim;
    ASSERT_TRUE(sim.start(dir.path(), 7));
    qputenv("QOR_PORT_DIR", dir.path().toLocal8Bit());
    ASSERT_TRUE(form->startUp({"7"}));
    ASSERT_TRUE(form->unitPresent());
    QByteArray unit("br\x01\x0a\x01\x02\x00\x01\x01\x01\x00\x00\x83\x00\x00\x00\x44\x00\x00\x00\xf6\x00\x00\x00\xf4",
                    25);
    unit += QByteArray(31, '\0');
    sim.setUnitMemory(0x058000, unit);
    form->LoadfromUnit1Click();
    EXPECT_EQ(form->Frequency->itemIndex(), 1);
    EXPECT_EQ(form->EnableInternalPreset->itemIndex(), 1);
    EXPECT_EQ(form->SmartCard->itemIndex(), 1);
    EXPECT_EQ(form->TriggerOut[0]->currentIndex(), 3);
    EXPECT_EQ(form->Action[0]->currentIndex(), 2);
    EXPECT_EQ(form->Input[0]->currentIndex(), 4);
    EXPECT_EQ(form->PulseWidth->currentIndex(), 1);
    EXPECT_EQ(form->Panel[0]->text(), "-10 dBFS => 0 dB");
    EXPECT_EQ(form->Panel[4]->text(), "0 dB => 6 dBu");
    EXPECT_TRUE(dialogs->boxes.isEmpty());

    // Saved back unchanged through the window.
    dialogs->saveName = dir.filePath("unit.tlq");
    form->Saveas1Click();
    QFile f(dir.filePath("unit.tlq"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), unit);
}

// A screen reader walking the main page finds every knob as a slider that says its
// level in words, and every switch as a named check box or radio button.
TEST_F(MainFormTest, ScreenReaderFindsTheMainPagesControls)
{
    form->show();
    const auto tree = accessibleTree(form.get());
    for (int n = 0; n < 5; ++n) {
        ASSERT_TRUE(tree.contains(form->Poti[n])) << n;
        const AccessibleFound f = tree.value(form->Poti[n]);
        EXPECT_EQ(f.role, QAccessible::Slider) << n;
        EXPECT_FALSE(f.name.isEmpty()) << n;
        EXPECT_EQ(f.value, form->Panel[n]->text()) << n;
        EXPECT_TRUE(f.hasValueInterface) << n;
    }
    EXPECT_EQ(tree.value(form->Poti[1]).name, "analog Input");
    // Turning a knob from the keyboard changes what is read out.
    form->Poti[1]->setFocus();
    QTest::keyClick(form->Poti[1], Qt::Key_Down);
    EXPECT_EQ(accessibleTree(form.get()).value(form->Poti[1]).value, form->Panel[1]->text());
    EXPECT_EQ(form->Panel[1]->text(), "14 dBu => 0 dB");

    int switches = 0;
    for (QWidget* w : form->TabSheet1->findChildren<QWidget*>()) {
        if (!qobject_cast<QCheckBox*>(w) && !qobject_cast<QRadioButton*>(w))
            continue;
        ++switches;
        ASSERT_TRUE(tree.contains(w)) << qPrintable(w->objectName());
        const AccessibleFound f = tree.value(w);
        EXPECT_TRUE(f.role == QAccessible::CheckBox || f.role == QAccessible::RadioButton);
        EXPECT_FALSE(f.name.isEmpty()) << qPrintable(w->objectName());
        EXPECT_TRUE(f.state.checkable);
    }
    EXPECT_GT(switches, 10);
    for (QComboBox* c : form->TabSheet2->findChildren<QComboBox*>())
        EXPECT_FALSE(tree.value(c).name.isEmpty()) << qPrintable(c->objectName());
}
