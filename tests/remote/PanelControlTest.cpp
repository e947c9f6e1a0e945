// Scripts reach the unit through a running panel: a recall over the panel's control socket
// is the click on the preset's row, and waits for the user's action on the unit.
#include "PanelRig.h"

#include "control/ControlClient.h"
#include "control/ControlDispatcher.h"
#include "link/Commands.h"
#include "presets/PresetFiles.h"
#include "presets/PresetRecall.h"
#include "remote/PanelControl.h"
#include "panel/PresetList.h"

#include <QEventLoop>
#include <QTimer>

#include <future>
#include <thread>

using namespace qor;

namespace {

// Activation frames as the unit received them; the keep-alive ticks of the timer are left
// out (they run whenever a second has passed).
std::vector<QByteArray> activationFrames(const qorsim::Simulator& sim)
{
    std::vector<QByteArray> out;
    for (const auto& f : sim.transcript())
        if (f.direction == qorsim::Frame::In && uint8_t(f.payload[0]) != 0x36) out.push_back(f.payload);
    return out;
}

int rowOf(TTLQForm* w, int record)
{
    for (int i = 0; i < TTLQForm::PresetRows; ++i)
        if (presetlist::recordOfRow(i, w->model.memory.listOffset) == record) return i;
    return -1;
}

} // namespace

// The program's log lines while it lives.
class LogCapture {
public:
    explicit LogCapture(QStringList* lines)
    {
        lines_ = lines;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            lines_->append(text);
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }

private:
    static inline QStringList* lines_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

TEST(PanelControl, RecallMovesTheSelectionAndSendsTheFramesOfAClick)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    TTLQForm* w = rig.w;
    // Before the presets are read, the list holds placeholders: nothing is played.
    ASSERT_EQ(w->model.marks.loads(), 0);
    EXPECT_EQ(ask(rig, "RECALL 12\n"), "ERR the panel's presets were not read from the unit (LOAD FROM UNIT first)");
    EXPECT_EQ(rig.framesIn(), 0);
    ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));

    const int record = DisplayToRecord(70);  // preset 71: off the rows shown at first
    QStringList logged;
    QByteArray answer;
    {
        LogCapture capture(&logged);
        answer = ask(rig, "RECALL 71\n");
    }
    // Logged once, naming where it came from.
    EXPECT_EQ(logged.filter("recall 71 from").size(), 1) << logged.join('|').toStdString();
    EXPECT_EQ(logged.filter("recall 71 from socket: OK 71 ").size(), 1) << logged.join('|').toStdString();
    EXPECT_EQ(answer, "OK " + presetNowPlaying(70, w->model.memory.presets[record]).toUtf8());
    EXPECT_EQ(w->model.memory.currentPreset, record);
    const int row = rowOf(w, record);
    EXPECT_GE(row, 0);  // scrolled into view
    const auto byRequest = activationFrames(rig.sim);
    EXPECT_FALSE(byRequest.empty());
    EXPECT_TRUE(w->nameLabel->toolTip().contains("recall 71 from socket: OK 71 ")) << w->nameLabel->toolTip().toStdString();

    // The same preset by hand: another row first, then this one.
    PanelRig::click(w->presetRows[row == 0 ? 1 : 0]);
    rig.sim.clearTranscript();
    PanelRig::click(w->presetRows[row]);
    EXPECT_EQ(w->model.memory.currentPreset, record);
    EXPECT_EQ(activationFrames(rig.sim), byRequest);
    EXPECT_TRUE(w->nameLabel->toolTip().contains("recall 71 from panel click: OK 71 ")) << w->nameLabel->toolTip().toStdString();

    // Asking for the preset already selected is a click on the selected row: nothing sent.
    rig.sim.clearTranscript();
    EXPECT_TRUE(ask(rig, "RECALL 71\n").startsWith("OK 71 "));
    EXPECT_TRUE(activationFrames(rig.sim).empty());

    const QByteArray status = ask(rig, "STATUS\n");
    EXPECT_TRUE(status.startsWith("OK QOR digital | firmware 2.16 | preset ")) << status.toStdString();
    EXPECT_TRUE(status.endsWith("| from panel (COM3)")) << status.toStdString();
    EXPECT_EQ(ask(rig, "SAVE\n"), "ERR unknown request (RECALL N, STATUS)");
}

// A card preset asked for while the unit has no card: refused as when qorctl asks the unit
// itself, not played from the list's copy; with a card in, the list's copy plays as a click.
TEST(PanelControl, ACardPresetWithoutACardIsRefusedAsTheUnitRefusesIt)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));
    TTLQForm* w = rig.w;
    const int before = w->model.memory.currentPreset;
    rig.sim.setCardPresent(false);
    EXPECT_EQ(ask(rig, "RECALL A\n"), "ERR " + noCardText(InternalPresets).toUtf8() + "; nothing sent");
    EXPECT_EQ(w->model.memory.currentPreset, before);
    for (const QByteArray& f : activationFrames(rig.sim))
        EXPECT_EQ(uint8_t(f[0]), Cmd::CardPresent) << "only the card query: " << f.toHex().toStdString();

    rig.sim.setCardPresent(true);
    EXPECT_TRUE(ask(rig, "RECALL A\n").startsWith("OK A "));
    EXPECT_EQ(w->model.memory.currentPreset, DisplayToRecord(InternalPresets));
}

TEST(PanelControl, RecallDuringATransferWaitsThenRunsOrIsBusy)
{
    for (const bool outlasts : {false, true}) {
        SCOPED_TRACE(outlasts ? "transfer outlasts the wait" : "transfer ends within the wait");
        qorsim::Options slow;
        PanelRig rig(slow);
        ASSERT_NO_FATAL_FAILURE(rig.start());
        ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));
        rig.program->control()->dispatcher().waitMs = outlasts ? 300 : 60000;
        // Each memory read answered late: the load takes a few seconds.
        qorsim::Faults f;
        f.answerDelayMs[0xB0] = 3;
        rig.sim.setFaults(f);
        const QByteArray answer = ask(rig, "RECALL 12\n", [&] {
            // The user's load starts while the request is on its way.
            QTimer::singleShot(0, [&] { PanelRig::click(rig.w->loadQorButton); });
        });
        // Every frame of the recall comes after the last read of the load.
        const auto frames = activationFrames(rig.sim);
        size_t lastRead = 0, firstActivation = frames.size();
        for (size_t i = 0; i < frames.size(); ++i) {
            if (uint8_t(frames[i][0]) == 0xB0) lastRead = i;
            if (uint8_t(frames[i][0]) == 0x73 && firstActivation == frames.size()) firstActivation = i;
        }
        if (outlasts) {
            EXPECT_EQ(answer, "ERR busy: the unit is in use by another action");
            EXPECT_EQ(firstActivation, frames.size());
            EXPECT_NE(rig.w->model.memory.currentPreset, DisplayToRecord(11));
        } else {
            EXPECT_TRUE(answer.startsWith("OK 12 ")) << answer.toStdString();
            EXPECT_GT(firstActivation, lastRead);
            EXPECT_EQ(rig.w->model.memory.currentPreset, DisplayToRecord(11));
        }
    }
}
