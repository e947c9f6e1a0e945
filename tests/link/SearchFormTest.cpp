// The search window: its texts and size, and how each way of closing it answers.
#include "link/Searchu.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(LinkSearchForm, TextsAndLayout)
{
    TSearchForm form;
    EXPECT_EQ(form.windowTitle(), "Search COM-Port");
    EXPECT_EQ(form.size(), QSize(463, 272));
    EXPECT_EQ(form.Memo->geometry(), QRect(8, 8, 449, 201));
    EXPECT_EQ(form.Label1->text(), "No QOR digital connected! Continue?");
    EXPECT_EQ(form.BitBtn1->text(), "&Yes");
    EXPECT_EQ(form.BitBtn2->text(), "&No");
    // Each addLog line is added to the memo, joined by a newline with none after the last, so two
    // calls read back as "first\nsecond".
    form.addLog("Checking COM 1");
    form.addLog("Check of COM1 finished");
    EXPECT_EQ(form.Memo->toPlainText(), "Checking COM 1\nCheck of COM1 finished");
    form.clearLog();
    EXPECT_TRUE(form.Memo->toPlainText().isEmpty());
}

TEST(LinkSearchForm, AnswerDependsOnHowItCloses)
{
    struct Case {
        const char* name;
        std::function<void(TSearchForm&)> close;
        // The value askContinue is expected to return; only pressing No gives false, while Escape
        // and closing the window count as going on.
        bool goOn;
    } cases[] = {
        {"No", [](TSearchForm& f) { QTest::mouseClick(f.BitBtn2, Qt::LeftButton); }, false},
        {"Yes", [](TSearchForm& f) { QTest::mouseClick(f.BitBtn1, Qt::LeftButton); }, true},
        {"Escape", [](TSearchForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, true},
        {"window closed", [](TSearchForm& f) { f.close(); }, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for each case, so one way of closing does not carry over into the next.
        TSearchForm form;
        bool wasModal = false;
        // A zero-delay timer fires only once askContinue's modal loop is running, so it can check
        // that the form is the active modal widget and then close it; called directly instead,
        // askContinue would block the test.
        QTimer::singleShot(0, [&] {
            wasModal = QApplication::activeModalWidget() == &form;
            c.close(form);
        });
        EXPECT_EQ(form.askContinue(), c.goOn);
        EXPECT_TRUE(wasModal);
    }
}

}  // namespace
