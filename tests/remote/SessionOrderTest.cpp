// No action runs under another. Whatever falls due while an action of the panel runs (the
// keep-alive tick, a reconnect probe) waits for it, so the line carries the action's
// frames in one piece, as on a quiet panel; a cable pulled and plugged in again during
// it ends the action, and nothing of it reaches the unit on the new line.
#include "PanelRig.h"
#include "TestSkin.h"

#include "link/Commands.h"
#include "remote/editors/EditorForm.h"

#include <QApplication>
#include <QTimer>

#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

enum class Act { RowPress, ModuleSwitch, SaveToUnit, LoadFromUnit, Undo };
enum class Meanwhile { KeepAliveDue, ReconnectDue, LossDuring };

struct Row {
    const char* name;
    Act act;
    Meanwhile meanwhile;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// The user takes a moment to read the loss message: long enough for the unit to be
// plugged in again and for a reconnect probe to fall due under it.
class ReadingDialogs : public RigDialogs {
public:
    bool message(QWidget* parent, const QString& caption, const QString& text, Icon icon, bool yesNo) override
    {
        if (text.startsWith("Connection to the QOR digital lost")) {
            QTest::qWait(400);
            if (whileOpen)
                whileOpen();
        }
        return RigDialogs::message(parent, caption, text, icon, yesNo);
    }
    std::function<void()> whileOpen;  // runs as the user answers
};

class SessionOrder : public ::testing::TestWithParam<Row>, protected PanelRigWith<ReadingDialogs> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        w->model.marks.markStored(qor::PresetCoverage::Internal);  // as after a load: no placeholder question
        click(w->presetRows[0]);
        settle();
    }
    void TearDown() override { stop(); }

    // Keep-alive and probes off, the transcript emptied.
    void settle()
    {
        w->session.gate.keepAlive.setOn(false);
        w->session.reconnect.stop();
        sim.clearTranscript();
        dialogs.messages.clear();
    }

    void run(Act act)
    {
        switch (act) {
        case Act::RowPress: click(w->presetRows[w->model.memory.currentPreset == 4 ? 5 : 4]); break;
        case Act::ModuleSwitch: click(w->moduleImages[10], testskin::onOffPoint()); break;
        case Act::SaveToUnit: click(w->saveQorButton); break;
        case Act::LoadFromUnit: click(w->loadQorButton); break;
        case Act::Undo: QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier); break;
        }
    }

    // Before Undo: a switch to undo.
    void prepare(Act act)
    {
        if (act == Act::Undo) {
            click(w->moduleImages[10], testskin::onOffPoint());
            settle();
        }
    }
};

bool isBackground(const QByteArray& p)
{
    const uint8_t c = p.isEmpty() ? 0 : uint8_t(p[0]);
    return c == Cmd::KeepAlive || c == Cmd::Identify || c == Cmd::GetActivePreset;
}

// The frames without the background frames before the first and after the last of the
// action's own.
std::vector<QByteArray> trimmed(std::vector<QByteArray> v)
{
    while (!v.empty() && isBackground(v.front()))
        v.erase(v.begin());
    while (!v.empty() && isBackground(v.back()))
        v.pop_back();
    return v;
}

TEST_P(SessionOrder, FramesOfTheActionStayInOnePiece)
{
    const Row& row = GetParam();
    // The clean run, then the same action again from the same state.
    const qor::PresetMemory start = w->model.memory;
    prepare(row.act);
    run(row.act);
    const std::vector<QByteArray> clean = trimmed(received());
    const QStringList cleanMessages = dialogs.messages;
    ASSERT_GT(clean.size(), 0u);
    settle();
    w->model.memory = start;
    w->model.undoStack.clear();
    w->ShowModuleChain();
    w->ShowPresetList();
    prepare(row.act);

    switch (row.meanwhile) {
    case Meanwhile::KeepAliveDue:
        w->session.gate.keepAlive.setInterval(15);
        w->session.gate.keepAlive.setOn(true);
        break;
    case Meanwhile::ReconnectDue:
        w->session.reconnect.intervalMs = 15;
        w->session.reconnect.start({{3, {}}});
        break;
    case Meanwhile::LossDuring: {
        w->session.reconnect.intervalMs = 50;
        qorsim::Faults f;
        f.hangUpAfter = sim.framesReceived() + int(clean.size()) / 2;
        f.replugAfterMs = 150;
        sim.setFaults(f);
        break;
    }
    }
    run(row.act);
    if (row.meanwhile == Meanwhile::LossDuring) {
        // Back on the new line: the loss is told once, then the panel asks what plays.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !dialogs.messages.isEmpty() && w->unitConnected() && !w->model.busy(); }, 5000));
        QTest::qWait(100);
    }
    const std::vector<QByteArray> got = received();
    const QStringList messages = dialogs.messages;
    settle();
    w->session.gate.keepAlive.setInterval(1000);
    w->session.reconnect.intervalMs = 1000;

    if (row.meanwhile != Meanwhile::LossDuring) {
        EXPECT_EQ(trimmed(got), clean) << "something ran under the action";
        EXPECT_EQ(messages, cleanMessages);
        return;
    }
    // The unit got the start of the action, then nothing of it on the new line.
    const size_t cut = size_t(int(clean.size()) / 2) + 1;
    ASSERT_GE(got.size(), cut);
    for (size_t i = 0; i + 1 < cut; ++i)
        EXPECT_EQ(got[i], clean[i]) << "frame " << i;
    for (size_t i = cut; i < got.size(); ++i)
        EXPECT_TRUE(isBackground(got[i])) << "frame " << i << " of the broken-off action reached the new line: "
                                          << got[i].toHex(' ').toStdString();
    EXPECT_EQ(messages, QStringList{"Connection to the QOR digital lost. Check the cable and the adapter."});
}

std::vector<Row> rows()
{
    const std::pair<const char*, Act> acts[] = {{"RowPress", Act::RowPress},
                                               {"ModuleSwitch", Act::ModuleSwitch},
                                               {"SaveToUnit", Act::SaveToUnit},
                                               {"LoadFromUnit", Act::LoadFromUnit},
                                               {"Undo", Act::Undo}};
    const std::pair<const char*, Meanwhile> whiles[] = {{"KeepAliveDue", Meanwhile::KeepAliveDue},
                                                       {"ReconnectDue", Meanwhile::ReconnectDue},
                                                       {"LossDuring", Meanwhile::LossDuring}};
    static std::vector<std::string> names;
    std::vector<Row> out;
    names.reserve(std::size(acts) * std::size(whiles));
    for (const auto& [an, a] : acts)
        for (const auto& [wn, m] : whiles) {
            names.push_back(std::string(an) + "_" + wn);
            out.push_back({names.back().c_str(), a, m});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Panel, SessionOrder, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

} // namespace

namespace {

// The cable pulled while the panel is idle, and again: one message a loss, and the
// unit is opened again only after the message was answered.
class LossReport : public ::testing::Test, protected PanelRigWith<ReadingDialogs> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    void TearDown() override { stop(); }
};

TEST_F(LossReport, OneMessageALossAndNoReconnectUnderIt)
{
    w->session.gate.keepAlive.setInterval(50);
    w->session.gate.keepAlive.setOn(true);  // the keep-alive notices the loss
    int reconnectedUnderMessage = 0;
    dialogs.whileOpen = [&] { reconnectedUnderMessage += w->unitConnected() || !w->session.comm.lost(); };
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        w->session.reconnect.intervalMs = 20;
        sim.clearTranscript();
        sim.unplug(100);  // plugged in again while the message is open
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->unitConnected(); }, 3000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->unitConnected() && !w->model.busy(); }, 5000));
        EXPECT_EQ(dialogs.messages.size(), cycle);
        EXPECT_FALSE(w->session.reportingLoss());
    }
    EXPECT_EQ(reconnectedUnderMessage, 0);
    EXPECT_EQ(dialogs.messages,
              QStringList(2, "Connection to the QOR digital lost. Check the cable and the adapter."));
}

} // namespace

namespace {

// An editor open when the line goes: it closes, so no knob of a preset the unit no
// longer plays reaches the unit once it is back.
TEST_F(LossReport, AnOpenEditorClosesWhenTheLineGoes)
{
    click(w->presetRows[0]);
    w->session.reconnect.intervalMs = 20;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        auto* e = qobject_cast<qor::editors::TEditorForm*>(QApplication::activeModalWidget());
        if (!e)
            return;
        w->session.gate.keepAlive.setInterval(50);
        w->session.gate.keepAlive.setOn(true);  // the keep-alive notices the loss
        sim.unplug(100);
        closed = QTest::qWaitFor([&] { return !e->isVisible(); }, 5000);
        if (!closed)
            e->close();
    });
    click(w->moduleImages[10], testskin::editPoint());
    EXPECT_TRUE(closed) << "the editor stayed open over a lost line";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->unitConnected() && !w->model.busy(); }, 5000));
}

} // namespace
