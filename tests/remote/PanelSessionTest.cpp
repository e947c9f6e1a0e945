// The remote panel's main window against the unit simulator: skins drawn elsewhere or
// broken, input while a keep-alive waits, a silent or unplugged unit, and a panel started
// without one.
#include "PanelFixture.h"

#include "support/FocusFrame.h"

namespace {

using namespace paneltest;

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

// The module row's cover says one thing at a time, and the keyboard's frame, left on the
// module row, goes round the cover while it shows and round its module once it is gone:
// no piece of it over the cover, none left behind when the unit comes back.
TEST_F(Panel, CoverShowsOneMessageWithTheKeyboardFrameRoundIt)
{
    auto* frame = w->findChild<qor::FocusFrame*>();
    ASSERT_NE(frame, nullptr);
    const auto toModules = [&] {
        for (int i = 0; i < 8 && w->keyStop() != TTLQForm::KeyStop::Modules; ++i)
            QTest::keyClick(w, Qt::Key_Tab);
        ASSERT_EQ(w->keyStop(), TTLQForm::KeyStop::Modules);
    };
    const auto unplugged = [&] {
        sim.unplug(300);  // the keep-alive finds it gone, the search finds it again
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->unitConnected(); }, 4000));
    };
    const auto back = [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return w->unitConnected(); }, 6000)); };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool covered, connected;
    };
    const Step steps[] = {
        {"no preset yet", [] {}, true, true},
        {"a preset played", [&] { click(w->presetRows[0]); }, false, true},
        {"the unit gone", unplugged, true, false},
        {"the unit back", back, true, true},
        {"a preset played again", [&] { click(w->presetRows[1]); }, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_NO_FATAL_FAILURE(s.act());
        ASSERT_NO_FATAL_FAILURE(toModules());
        QCoreApplication::processEvents();
        ASSERT_EQ(w->unitConnected(), s.connected);
        EXPECT_EQ(w->inactiveCover->isVisible(), s.covered);
        const QRect framed = s.covered ? w->inactiveCover->geometry() : w->moduleImages[w->keyModule()]->geometry();
        ASSERT_TRUE(frame->isVisible());
        const int fw = qor::FocusFrame::Width;
        const QRect ring = framed.adjusted(-fw, -fw, fw, fw);
        EXPECT_TRUE(frame->geometry() == ring) << QTest::toString(frame->geometry()) << " framing, not "
                                               << QTest::toString(ring);
        const QImage shot = w->grab().toImage();
        EXPECT_EQ(shot.pixelColor(framed.x() - 1, framed.center().y()), qor::FocusFrame::Colour);
        EXPECT_EQ(shot.pixelColor(framed.right() + 1, framed.center().y()), qor::FocusFrame::Colour);
        if (!s.covered)
            continue;
        EXPECT_EQ(w->inactiveCover->shownText().startsWith("NOT CONNECTED"), !s.connected);
        // Nothing framed on the cover, and while not connected nothing of its own picture
        // (whose message tells to choose a preset) under the one it shows.
        const QRect cover = w->inactiveCover->geometry();
        int yellow = 0, picture = 0;
        for (int y = cover.top(); y <= cover.bottom(); ++y)
            for (int x = cover.left(); x <= cover.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                yellow += c == qor::FocusFrame::Colour;
                picture += c.red() - std::max(c.green(), c.blue()) > 20;  // the inactive picture is red
            }
        EXPECT_EQ(yellow, 0);
        EXPECT_EQ(picture > 0, s.connected) << picture << " pixels of the inactive picture";
    }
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
