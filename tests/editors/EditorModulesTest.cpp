// Real editor windows (offscreen), one module at a time: texts and grids of their own,
// input during a send or without a unit, the frame each editor sends, and their skins.
#include "EditorWindowFixture.h"

namespace {

using namespace editortest;

TEST_F(EditorWindow, DeesserRatioTextLosesBlankAfterMove)
{
    // Word index 8 is where the de-esser's module word sits, the same index the frame test uses
    // for it.
    record.setModuleWord(8, 0x001E0A0A);
    auto f = open<TDeesForm>(0);
    EXPECT_EQ(f->displayTexts[1], "2.0 : 1");
    // The press and release in place choose the pot that the following keys turn without changing
    // its value.
    press(f->pots[1], 0);
    release(f->pots[1], 0);
    QTest::keyClick(f.get(), Qt::Key_PageUp);  // 33 -> 43: 12
    EXPECT_EQ(f->displayTexts[1], "2.2 :1");
}

TEST_F(EditorWindow, EqualiserShelfDisablesBandwidthPotButKeysStillTurnIt)
{
    // Band numbers map to word indexes in these tests as band 11 to 1, 12 to 2 and 14 to 4.
    record.setModuleWord(2, 0x014003E8);  // band 2 at the defaults
    auto f = std::make_unique<TEQForm>(skin->iniPath(), host);
    f->setBand(12);
    f->bind(&record, 5);
    f->show();
    // The transcript is cleared after the window opens, so only frames caused by the test's own
    // input are counted.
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
    // The button changes only the equaliser type field of the word; gain, frequency and bandwidth
    // keep their values.
    EXPECT_EQ(record.moduleWord(2), 0x094003E8u);
    EXPECT_EQ(f->displayTexts[2], "---");
    EXPECT_FALSE(f->pots[2]->isEnabled());
    EXPECT_EQ(pixel(f->highShelfButton()), TinySkin::lit());
    EXPECT_EQ(pixel(f->bellButton()), TinySkin::resting());

    // The mouse cannot turn it now; the keyboard can.
    press(f->pots[2], 0);
    moveTo(f->pots[2], 30);
    release(f->pots[2], 30);
    // A drag on the disabled pot leaves it at 59, but the Right key still turns it one position to
    // 60. That is the pot pressed last, even though the shelf button was pressed after it.
    EXPECT_EQ(f->pots[2]->position, 59);
    QTest::keyClick(f.get(), Qt::Key_Right);
    EXPECT_EQ(f->pots[2]->position, 60);
    EXPECT_EQ(f->displayTexts[2], "1.1");
    EXPECT_EQ(record.moduleWord(2), 0x092003E8u);  // bandwidth code 9

    press(f->bellButton(), 2);
    release(f->bellButton(), 2);
    EXPECT_TRUE(f->pots[2]->isEnabled());
    EXPECT_EQ(f->displayTexts[2], "1.1");
    // Going back to bell re-enables the pot and keeps the bandwidth the key set, so the shown
    // "1.1" stays.
    EXPECT_EQ(record.moduleWord(2), 0x012003E8u);

    const auto frames = sent();
    // Exactly three frames are sent: one for each button and one for the key. The pot presses with
    // no move send nothing.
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
    // The bitmap is saved into the skin directory before the form is built, so the form loads this
    // gradient as its resting picture.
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
        // The pixel at (3,2) reading x+3 and y+2 of the one at (0,0) shows that each band's label
        // is copied unscaled from its own x, with x 120, 132, 145 and 158 for bands 11 to 14.
        EXPECT_EQ(f.mask2()->picture().toImage().pixel(0, 0), qRgb(labelX[band - 11], 13, 0)) << band;
        EXPECT_EQ(f.mask2()->picture().toImage().pixel(3, 2), qRgb(labelX[band - 11] + 3, 15, 0)) << band;
        // The form is hidden before the next band, so each show starts afresh with the new band.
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
    // Bandwidth code 0 lies outside the known range, so the display shows dashes instead of a
    // number.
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
    // Choosing the digital source leaves the gain step in the word. Only the display shows dashes,
    // and the gain pot is disabled.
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
    // Back on Mic1 the gain set with the keys while the pot was disabled is kept, and the pot is
    // enabled again.
    EXPECT_EQ(record.inputWord(), 0x00040000u);
    EXPECT_EQ(f->displayTexts[0], " 24 dB");
    EXPECT_TRUE(f->pots[0]->isEnabled());

    press(f->button(TInputForm::Phantom), 2);
    release(f->button(TInputForm::Phantom), 2);
    EXPECT_EQ(record.inputWord(), 0x10040000u);
    // Switching phantom power must make the host redraw the chain exactly once.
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
    // With silent faults the simulated unit never answers, and Repeat 0 allows no second attempt.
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
    // After the synchronous move to 30 and the release, the pot and the stored value both end at
    // 30, and the unit has received only the first frame.
    EXPECT_EQ(pot->position, 30);
    EXPECT_EQ(sim.framesReceived(), 1);
    EXPECT_EQ(f->def().value(1, record.moduleWord(11)), 30);
}

TEST_F(EditorWindow, NotConnectedChangesThePresetAndSendsNothing)
{
    // With the gate reporting no connection, edits still change the record and update the display,
    // but the transcript stays empty.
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
    // A press at y 5, inside the top strip, followed by a move to (10,15) shifts the window by
    // (10,10).
    moveTo(f->background, 10, 15);
    release(f->background, 10);
    EXPECT_EQ(f->pos(), start + QPoint(10, 10));

    QTest::mousePress(f->background, Qt::LeftButton, {}, QPoint(0, 0));  // grab point 0: no drag
    QTest::mouseMove(f->background, QPoint(30, 30));
    QTest::mouseRelease(f->background, Qt::LeftButton, {}, QPoint(30, 30));
    // A right-button press below the strip does not move the window either, so its position stays
    // where the first drag left it.
    QTest::mousePress(f->background, Qt::RightButton, {}, QPoint(50, 33));  // below the strip
    QTest::mouseMove(f->background, QPoint(80, 80));
    QTest::mouseRelease(f->background, Qt::RightButton, {}, QPoint(80, 80));
    EXPECT_EQ(f->pos(), start + QPoint(10, 10));
}

// One step of pot 1 of every editor: the frame's block, slot and word.
struct FrameCase {
    std::function<std::unique_ptr<TEditorForm>(const QString&, EditorHost&)> make;
    // 0 means no band is set. Otherwise it is the band given to the equaliser before binding.
    int eqBand;      // 0: not the equaliser
    int wordIndex;   // 20: input word
    int block;       // -1: InputSet
    // Added to the slot passed to bind to get the frame's slot: 3 for the limiter, delay and
    // reverb, 0 for the others.
    int slotAdd;
};

// Adapts a form's constructor to the std::function in FrameCase, so one table can build every kind
// of editor.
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
        // The drag from x 0 to x 50 is expected to move pot 1 by 50 positions from where it
        // opened, held at 100.
        const int p = std::min(100, f->pots[0]->position + 50);
        press(f->pots[0], 0);
        moveTo(f->pots[0], 50);
        release(f->pots[0], 50);
        // Word index 20 means the input word; any other index is a module word of the record.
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
        // Each form is hidden before the next case, and it is destroyed at the end of its loop
        // pass.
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
    // Rectangle values are read as left, top, right and bottom, both inclusive: 10,20,59,39 gives
    // a 50 by 20 display, and 1,2,3,4 gives a 3 by 3 close button. A pot keeps its knob size, and
    // keys missing from the section leave their defaults, as pot 2 shows.
    EXPECT_EQ(f->pots[0]->geometry(), QRect(100, 60, TinySkin::KnobSide, TinySkin::KnobSide));
    EXPECT_EQ(f->pots[1]->geometry().topLeft(), QPoint(21, 108));  // default
    EXPECT_EQ(f->displays[1]->geometry(), QRect(10, 20, 50, 20));
    EXPECT_EQ(f->closeButton->geometry(), QRect(1, 2, 3, 3));
    EXPECT_EQ(f->closeButton->toolTip(), "Close!");
}

TEST_F(EditorWindow, BrokenSkinIsReportedByEveryEditor)
{
    TinySkin empty(1, QString(), false);
    // The skin is built with no content. Each of the ten editors reports its broken skin through
    // the host, and the first message must be the shared broken-skin text.
    TModuleEditors editors(empty.iniPath(), host, [this] { return &record; }, [] { return 0; });
    EXPECT_FALSE(editors.skinOk());
    ASSERT_EQ(brokenMessages.size(), 10);
    EXPECT_EQ(brokenMessages[0], qor::BrokenSkinMessage);
}

TEST_F(EditorWindow, EditorSetOpensTheEditorOfAKind)
{
    // The second callback supplies the slot the editor set is opened on, here 9.
    TModuleEditors editors(skin->iniPath(), host, [this] { return &record; }, [] { return 9; });
    ASSERT_TRUE(editors.skinOk());
    // A module kind with no editor gives a null editor, and opening it returns false.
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
        // The list is built in the order the skin model keeps its keys: rectangles first, then
        // close, on/off when the editor has one, buttons, pots and displays. Comparing whole
        // vectors therefore checks order as well as names and defaults.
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
        // The resting and selected bitmaps are named from the model's short name with 0 and 1
        // added.
        EXPECT_EQ(std::string(s->bmpUnselect), std::string(theirs->shortName) + "0.bmp");
        EXPECT_EQ(std::string(s->bmpSelect), std::string(theirs->shortName) + "1.bmp");
    }
}

} // namespace
