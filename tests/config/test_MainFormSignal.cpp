// Tlq told to end by SIGTERM or SIGINT: no question (nobody may be there to answer), a
// changed configuration named on stderr, and never in the middle of a transfer.
#include "MainFormFixture.h"

#include "link/UnitSession.h"

#include <QSignalSpy>

using namespace mainformtest;

TEST_F(MainFormTest, ASignalEndsWithoutAQuestionAndSaysWhatWasNotSaved)
{
    struct Row {
        bool change;
        QString stderrSays;
    } rows[] = {{false, ""}, {true, "Tlq: ended by SIGINT: the changed configuration was not saved\n"}};
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        form->New1Click();
        if (row.change) form->Frequency->setItemIndex(1);
        QSignalSpy ends(form.get(), &TMainForm::endRequested);
        testing::internal::CaptureStderr();
        form->endBySignal("SIGINT", false);
        EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()), row.stderrSays);
        EXPECT_EQ(ends.count(), 1);
        EXPECT_EQ(dialogs->saveChangesAsked, 0);
    }
}

TEST_F(MainFormTest, ASignalLetsTheRunningTransferEndUnlessASecondComes)
{
    for (bool insist : {false, true}) {
        TearDown();
        SetUp();
        QSignalSpy ends(form.get(), &TMainForm::endRequested);
        SessionToken transfer = SessionToken::take(form->session.comm);
        ASSERT_TRUE(transfer);
        form->endBySignal("SIGTERM", insist);
        QApplication::processEvents();
        EXPECT_EQ(ends.count(), insist ? 1 : 0) << insist;
        transfer.release();
        EXPECT_TRUE(ends.count() == 1 || ends.wait(2000)) << insist;
        QApplication::processEvents();
        EXPECT_EQ(ends.count(), 1) << "once: " << insist;
    }
}
