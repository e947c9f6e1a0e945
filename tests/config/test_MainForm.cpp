// The configuration window driven through its real widgets: layout, captions, names,
// showing and collecting the record, files and the manual.
#include "MainFormFixture.h"

using namespace mainformtest;

// All five knobs top out at 0 with resolution 5. They sit in column 88, and knobs 0/2 and 1/3
// share tops 16 and 56 while knob 4 sits at 96.
TEST_F(MainFormTest, InitialWindow)
{
    EXPECT_EQ(form->windowTitle(), "REZorerove - Configuration");
    EXPECT_EQ(form->centralWidget()->size(), QSize(666, 514));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(form->Poti[n]->Max(), 0);
        EXPECT_EQ(form->Poti[n]->Resolution(), 5);
        EXPECT_EQ(form->Poti[n]->geometry(), QRect(88, n == 0 || n == 2 ? 16 : n == 4 ? 96 : 56, 30, 30));
    }
    // Knob 1 reaches down to -21.
    EXPECT_EQ(form->Poti[1]->Min(), -21);
    EXPECT_EQ(form->Panel[1]->text(), "15 dBu => 0 dB");
    EXPECT_EQ(form->Panel[3]->text(), "0 dB => 18 dBu");
    EXPECT_EQ(form->TriggerOut[0]->count(), 6);
    EXPECT_EQ(form->Action[3]->itemText(3), "Pulse ON/OFF");
    EXPECT_EQ(form->PulseWidth->itemText(1), "100ms");
    EXPECT_EQ(form->SmartCard->button(1)->text(), "Radical Read Enable");
    // The port component's own defaults in this program, before any search changes them.
    EXPECT_EQ(form->Comm1.Com, 2);
    EXPECT_EQ(form->Comm1.Repeat, 2);
}

// Every caption of the program's windows fits its control at the font in use.
TEST_F(MainFormTest, NoCaptionIsCutOff)
{
    // Every window is shown so that real layout and font metrics apply. Each tab is made current
    // in turn before its captions are measured.
    form->show();
    form->StartForm->start(QStringLiteral("Load Configuration from Chip Card"), 56);
    form->AboutBox->show();
    form->SearchForm->show();
    for (int page = 0; page < form->PageControl1->count(); ++page) {
        form->PageControl1->setCurrentIndex(page);
        EXPECT_EQ(captionfit::clippedCaptions(form.get()).join('\n').toStdString(), "")
            << qPrintable(form->PageControl1->tabText(page));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{form->StartForm, form->AboutBox, form->SearchForm})
        EXPECT_EQ(captionfit::clippedCaptions(w).join('\n').toStdString(), "") << qPrintable(w->windowTitle());
    // The extra windows are closed again so they outlast nothing beyond this test.
    form->StartForm->finish();
    form->AboutBox->hide();
    form->SearchForm->hide();
}

// Tests with real input click the radio buttons by these names: "<group>.<item>",
// unique in the window, following the group's name when it changes.
TEST_F(MainFormTest, RadioButtonsAreNamedAfterTheirGroup)
{
    EXPECT_EQ(form->Frequency->button(1)->objectName(), "Frequency.1");
    EXPECT_EQ(form->Frequency->button(1)->text(), "44.1kHz");
    EXPECT_EQ(form->SmartCard->button(2)->objectName(), "SmartCard.2");
    EXPECT_EQ(form->SmartCard->button(2)->text(), "Disable");
    // Object names must be unique across all radio buttons in the window, and there must be more
    // than ten of them.
    QStringList names;
    for (QRadioButton* b : form->findChildren<QRadioButton*>())
        names << b->objectName();
    EXPECT_GT(names.size(), 10);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << qPrintable(names.join(' '));

    // A group renamed after construction renames its buttons to match.
    TRadioGroup group(QStringLiteral("Caption"), {QStringLiteral("a"), QStringLiteral("b")});
    group.setObjectName(QStringLiteral("Later"));
    EXPECT_EQ(group.button(0)->objectName(), "Later.0");
    EXPECT_EQ(group.button(1)->objectName(), "Later.1");
}

TEST_F(MainFormTest, MenusWithoutUnitAndHiddenChipCardItems)
{
    // With no unit present, the unit menu and firmware update are disabled and the chip card items
    // are hidden. setUnitPresent(true) enables both.
    EXPECT_FALSE(form->unitPresent());
    EXPECT_FALSE(form->UnitMenu->menuAction()->isEnabled());
    EXPECT_FALSE(form->FirmwareUpdate1->isEnabled());
    EXPECT_TRUE(form->FileMenu->menuAction()->isEnabled());
    EXPECT_FALSE(form->LoadfromChipCard1->isVisible());
    EXPECT_FALSE(form->SavetoChipCard1->isVisible());
    EXPECT_FALSE(form->ChipCardSeparator->isVisible());
    form->setUnitPresent(true);
    EXPECT_TRUE(form->UnitMenu->menuAction()->isEnabled());
    EXPECT_TRUE(form->FirmwareUpdate1->isEnabled());
}

TEST_F(MainFormTest, NewShowsDefaultsAndTitle)
{
    // New1Click runs with an empty temporary directory as the current one, which is restored at
    // once. The title then names NoName.tlq, Enter is cleared and ModifyPreset is checked.
    QTemporaryDir dir;
    const QString prev = QDir::currentPath();
    QDir::setCurrent(dir.path());
    form->Enter->setChecked(true);
    form->New1Click();
    QDir::setCurrent(prev);
    EXPECT_EQ(form->windowTitle(), "REZorerove - Configuration - NoName.tlq");
    EXPECT_FALSE(form->Enter->isChecked());
    EXPECT_TRUE(form->ModifyPreset->isChecked());
}

// Stored bytes, what the widgets show, what they collect.
struct WindowCase {
    const char* name;
    int offset;
    uint8_t stored;
    uint8_t collected;
    std::function<bool(TMainForm&)> shows;
};

// Parameterised over WindowCase, reusing the form fixture.
class WindowShowCollect : public MainFormTest, public ::testing::WithParamInterface<WindowCase> {};

// Each case writes one byte into the default record and shows it. It checks what the widgets
// display, then checks the byte that collected() gathers back at the same offset.
TEST_P(WindowShowCollect, ThroughTheWidgets)
{
    const auto& c = GetParam();
    ConfigRecord& r = form->document().record;
    r = ConfigRecord::defaults();
    r.setVersion(1, 10);
    r.set(c.offset, c.stored);
    form->ShowRecord();
    EXPECT_TRUE(c.shows(*form));
    EXPECT_EQ(collected().at(c.offset), c.collected);
}

// Values the widgets cannot show are normalised. SmartCard 9 shows and collects the last item 2,
// trigger 7 shows no item and collects 0xFF, and input 6 collects 0x3F. Analog output -100 shows
// -6 dBu and collects -24, and hybrid 20 falls to the knob's Max 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, WindowShowCollect,
    ::testing::Values(
        WindowCase{"SyncFlags2", 4, 2, 2,
                   [](TMainForm& f) { return f.Frequency->itemIndex() == 0 && f.External->itemIndex() == 1; }},
        WindowCase{"PresetAccess1", 5, 1, 0, [](TMainForm& f) { return f.EnableInternalPreset->itemIndex() == 0; }},
        WindowCase{"PresetAccess2", 5, 2, 2, [](TMainForm& f) { return f.EnableInternalPreset->itemIndex() == 1; }},
        WindowCase{"SmartCardBeyondLast", 8, 9, 2, [](TMainForm& f) { return f.SmartCard->itemIndex() == 2; }},
        WindowCase{"TriggerWithoutItem", 12, 7, 0xFF,
                   [](TMainForm& f) { return f.TriggerOut[0]->currentIndex() == -1 && f.Action[0]->currentIndex() == 0; }},
        WindowCase{"InputWithoutItem", 19, 6, 0x3F, [](TMainForm& f) { return f.Input[3]->currentIndex() == -1; }},
        WindowCase{"PulseWidthWithoutItem", 16, 0xC2, 0xC2,
                   [](TMainForm& f) { return f.PulseWidth->currentIndex() == -1 && f.Input[0]->currentIndex() == 2; }},
        WindowCase{"EnterLocked", 11, 5, 1, [](TMainForm& f) { return f.Enter->isChecked(); }},
        WindowCase{"DigitalInputAtMin", 20, uint8_t(-20), uint8_t(-20),
                   [](TMainForm& f) { return f.Panel[0]->text() == "-20 dBFS => 0 dB"; }},
        WindowCase{"AnalogOutputBelowMin", 23, uint8_t(-100), uint8_t(-24),
                   [](TMainForm& f) { return f.Panel[3]->text() == "0 dB => -6 dBu"; }},
        WindowCase{"HybridAboveMax", 24, 20, 0, [](TMainForm& f) { return f.Poti[4]->Position() == 0; }}),
    [](const auto& i) { return std::string(i.param.name); });

// At Min -20, Down, PageDown and a drag far left all leave the knob and its panel text unchanged.
// Home then jumps to Max 0 and the text follows.
TEST_F(MainFormTest, KnobAtMinCannotGoLower)
{
    TPoti* di = form->Poti[0];
    di->setPosition(-20);
    QTest::keyClick(di, Qt::Key_Down);
    QTest::keyClick(di, Qt::Key_PageDown);
    QTest::mousePress(di, Qt::LeftButton, {}, QPoint(25, 15));
    QTest::mouseMove(di, QPoint(-100, 15));
    QTest::mouseRelease(di, Qt::LeftButton, {}, QPoint(-100, 15));
    EXPECT_EQ(di->Position(), -20);
    EXPECT_EQ(form->Panel[0]->text(), "-20 dBFS => 0 dB");
    QTest::keyClick(di, Qt::Key_Home);
    EXPECT_EQ(form->Panel[0]->text(), "0 dBFS => 0 dB");
}

TEST_F(MainFormTest, OpenAndSaveThroughTheMenus)
{
    // The save dialog answers with a.tlq in a temporary directory. Saving an untitled document
    // goes through Save as and puts that path in the title.
    QTemporaryDir dir;
    dialogs->saveName = dir.filePath("a.tlq");
    const QString prev = QDir::currentPath();
    QDir::setCurrent(dir.path());
    form->New1Click();
    QDir::setCurrent(prev);
    form->MeterMode->setItemIndex(1);
    form->Save1Click();  // untitled: Save as
    EXPECT_EQ(form->windowTitle(), "REZorerove - Configuration - " + dir.filePath("a.tlq"));
    form->MeterMode->setItemIndex(0);
    dialogs->openName = dir.filePath("a.tlq");
    form->Open1Click();
    // Reopening restores MeterMode 1 from the file, and no message box appears along the way.
    EXPECT_EQ(form->MeterMode->itemIndex(), 1);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

// F1 on a focused knob asks to open the manual file. When opening fails, Help instead shows a box
// that names the file.
TEST_F(MainFormTest, F1OpensTheManualOrSaysWhy)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Poti[2]->setFocus();
    QTest::keyClick(form->Poti[2], Qt::Key_F1);
    ASSERT_EQ(dialogs->documents.size(), 1);
    EXPECT_TRUE(dialogs->documents[0].endsWith("/vadu_ruvuzo.zed"));
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    dialogs->documentOpens = false;
    form->Help1Click();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].contains("vadu_ruvuzo.zed"));
}
