// The panel told to end by SIGTERM or SIGINT: no question (nobody may be there to answer),
// what was not saved named on stderr, and never between the frames of a running action.
#include "PanelRig.h"

#include "link/UnitSession.h"

#include <QMessageBox>
#include <QSignalSpy>

namespace {

// Each test starts from a started rig; the assertion stops a test whose start failed before it can
// touch w.
class PanelEndBySignal : public ::testing::Test, protected PanelRigWith<QuietDialogs> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    void TearDown() override { stop(); }
};

// One case: whether a preset is changed before the signal, and the exact text stderr must carry,
// where empty means nothing is printed.
struct Row {
    const char* name;
    bool change;
    QString stderrSays;
};

TEST_F(PanelEndBySignal, EndsWithoutAQuestionAndSaysWhatWasNotSaved)
{
    const Row rows[] = {
        {"nothing changed", false, ""},
        {"a preset changed", true, "Qorremote: ended by SIGTERM: the changed presets were not saved\n"},
    };
    for (const Row& row : rows) {
        // A fresh rig for each row, so the change made for one row cannot carry into the next.
        TearDown();
        SetUp();
        selectRow(0);
        if (row.change) click(w->moduleImages[2], testskin::onOffPoint());
        // Without this precondition the stderr check would not show that the message depends on a
        // changed preset.
        ASSERT_EQ(w->model.exitNeedsQuestion(), row.change) << row.name;
        QSignalSpy exits(w, &TTLQForm::exitRequested);
        QSignalSpy ending(w, &TTLQForm::ending);
        testing::internal::CaptureStderr();
        w->endBySignal("SIGTERM", false);
        EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()), row.stderrSays) << row.name;
        EXPECT_EQ(exits.count(), 1) << row.name;
        EXPECT_EQ(ending.count(), 1) << row.name;
    }
}

TEST_F(PanelEndBySignal, ARunningActionEndsFirstUnlessASecondSignalComes)
{
    // insist false is a first signal, which waits for the running action; true stands for a second
    // signal, which ends at once.
    for (bool insist : {false, true}) {
        TearDown();
        SetUp();
        QSignalSpy exits(w, &TTLQForm::exitRequested);
        // Holding the session token stands for an action in progress until release() below.
        SessionToken action = SessionToken::take(w->session.comm);
        ASSERT_TRUE(action);
        w->endBySignal("SIGINT", insist);
        QApplication::processEvents();
        EXPECT_EQ(exits.count(), insist ? 1 : 0) << insist;
        action.release();
        // With insist the exit has already come; otherwise this waits up to two seconds for the
        // exit held back by the action.
        EXPECT_TRUE(exits.count() == 1 || exits.wait(2000)) << insist;
        QApplication::processEvents();
        // Releasing the action after an insisted end must not emit a second exit.
        EXPECT_EQ(exits.count(), 1) << "once: " << insist;
    }
}

TEST_F(PanelEndBySignal, AQuestionOfTheRunningActionIsAnsweredCancel)
{
    QSignalSpy exits(w, &TTLQForm::exitRequested);
    SessionToken action = SessionToken::take(w->session.comm);
    QMessageBox box(QMessageBox::Question, "QOR", "Save to unit ?", QMessageBox::Yes | QMessageBox::No, w);
    // The zero timer runs once exec() spins its event loop, so the signal arrives while the
    // action's question is open; the box must then close with an answer other than Yes.
    QTimer::singleShot(0, w, [this] { w->endBySignal("SIGTERM", false); });
    EXPECT_NE(box.exec(), int(QMessageBox::Yes));
    EXPECT_EQ(exits.count(), 0) << "not while the action still runs";
    action.release();
    EXPECT_TRUE(exits.count() == 1 || exits.wait(2000));
}

} // namespace
