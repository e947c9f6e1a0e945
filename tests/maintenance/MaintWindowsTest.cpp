// The password dialogs and the update window, driven through their widgets.
#include "RecordingUpdateUi.h"
#include "SRecordText.h"
#include "../CaptionFit.h"
#include "config/StartForm.h"
#include "config/MaintenanceHooks.h"
#include "config/maintenance/MessageBoxes.h"
#include "config/maintenance/Passchangeu.h"
#include "config/maintenance/PasswordDlg.h"
#include "config/maintenance/PasswordStore.h"
#include "config/maintenance/Updateu.h"
#include "link/Comm.h"
#include "link/FakePort.h"
#include "link/Frame.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qor;

namespace {

// Stands in for the message boxes. Each `stop` or `information` call is appended to `shown` in
// order instead of opening a modal box, so a click that would show a box returns at once and the
// test can compare the exact caption and text afterwards.
struct RecordingBoxes : MessageBoxes {
    QStringList shown;   // "stop|info <caption>: <text>"
    void stop(QWidget*, const QString& text, const QString& caption) override
    {
        shown << QStringLiteral("stop %1: %2").arg(caption, text);
    }
    void information(QWidget*, const QString& text, const QString& caption) override
    {
        shown << QStringLiteral("info %1: %2").arg(caption, text);
    }
};

// Fixture for the password dialogs. `dir` is declared before `store`, so it is constructed first
// and `dir.filePath` already names the temporary folder when `store` is built from it. The store's
// file does not exist until a change succeeds, so every test starts with only the built-in default
// password.
class PasswordWindows : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PasswordStore store{dir.filePath("TLQ.ini")};
    RecordingBoxes boxes;

    // Types into the start-up dialog and presses OK; the dialog's result.
    int enter(const QString& typed)
    {
        // A fresh dialog for each call, so the edit starts empty and the result reflects only this
        // one attempt; the result is read after the OK click has run the check.
        TPasswordDlg dlg(store);
        dlg.setMessageBoxes(&boxes);
        QTest::keyClicks(dlg.Password, typed);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        return dlg.result();
    }
    // Expects `Accepted` for every call, including mismatching entries and an unwritable store, so
    // callers learn the outcome only from `boxes.shown` and from what the store accepts
    // afterwards.
    void change(const QString& a, const QString& b)
    {
        TPassChangeForm form(store);
        form.setMessageBoxes(&boxes);
        QTest::keyClicks(form.Edit1, a);
        QTest::keyClicks(form.Edit2, b);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
};

TEST_F(PasswordWindows, StartUpDialog)
{
    // With no file yet, the built-in default is accepted without any box; changing the case of one
    // letter is refused and gives exactly one stop box.
    EXPECT_EQ(enter("QORdigital"), QDialog::Accepted);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(enter("QORdigitaL"), QDialog::Rejected);
    EXPECT_EQ(boxes.shown, QStringList{"stop Password: Wrong Password"});

    TPasswordDlg dlg(store);
    EXPECT_EQ(dlg.windowTitle(), "REZorerove Configuration");
    EXPECT_EQ(dlg.Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    // Cancel rejects without checking the edit, which is still empty here.
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(PasswordWindows, ChangeThenEnter)
{
    // Mismatching entries leave no file behind, so the default password keeps working.
    change("abc", "abd");
    EXPECT_EQ(boxes.shown.last(), "stop Change Password: Password 1 is not equal Password 2! Password not changed!");
    EXPECT_FALSE(QFile::exists(store.path()));
    EXPECT_EQ(enter("QORdigital"), QDialog::Accepted);

    // After storing "abc", "abcdef" is accepted because only the first three typed characters are
    // compared; "ab" is too short and is refused.
    change("abc", "abc");
    EXPECT_EQ(boxes.shown.last(), "info Change Password: Password changed!");
    EXPECT_EQ(enter("abcdef"), QDialog::Accepted);
    EXPECT_EQ(enter("ab"), QDialog::Rejected);

    // The same text again is stored again.
    const QString before = store.storedValue();
    // Storing the same text again must produce a different stored value; only the encoded password
    // part, not the filler, has to match.
    change("abc", "abc");
    EXPECT_NE(store.storedValue(), before);
    EXPECT_EQ(enter("abc"), QDialog::Accepted);

    // An empty new password is stored as length 0, so an empty entry is accepted.
    change("", "");
    EXPECT_EQ(enter(""), QDialog::Accepted);
}

TEST_F(PasswordWindows, EditsTakeEighteenLatin1Characters)
{
    TPassChangeForm form(store);
    // 26 letters typed, and the edit keeps only the first 18.
    QTest::keyClicks(form.Edit1, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(form.Edit1->text(), "abcdefghijklmnopqr");
    form.Edit2->clear();
    // `sendKeyEvent` with `Key_unknown` delivers each character as key text. Of a Latin-1
    // character, one outside Latin-1, and "x", the edit keeps the first and "x" and drops the
    // second.
    for (const QString& ch : {QString::fromUtf8("\xc3\xa4"), QString::fromUtf8("\xe2\x82\xac"), QStringLiteral("x")})
        QTest::sendKeyEvent(QTest::Click, form.Edit2, Qt::Key_unknown, ch, Qt::NoModifier);
    EXPECT_EQ(form.Edit2->text(), QString::fromUtf8("\xc3\xa4x"));
    EXPECT_EQ(form.Edit1->echoMode(), QLineEdit::Password);
}

TEST_F(PasswordWindows, EditsShowAStarForEveryCharacter)
{
    TPasswordDlg dlg(store);
    TPassChangeForm form(store);
    // The start-up edit and both change-form edits must mask each character while `text()` still
    // returns what was typed.
    for (QLineEdit* edit : {dlg.Password, form.Edit1, form.Edit2}) {
        QTest::keyClicks(edit, "ab1");
        EXPECT_EQ(edit->displayText().toStdString(), "***") << qPrintable(edit->objectName());
        EXPECT_EQ(edit->text().toStdString(), "ab1") << qPrintable(edit->objectName());
    }
}

// Every caption fits its control at the font in use ("new Password again" was cut off).
TEST_F(PasswordWindows, NoCaptionIsCutOff)
{
    TPasswordDlg dlg(store);
    TPassChangeForm form(store);
    TComm comm;
    config::TStartForm progress;
    TUpdateForm update(comm, progress);
    // Each window is shown so that its layout and the current font determine the control sizes
    // before `clippedCaptions` measures them; an empty join means no caption was reported as
    // clipped.
    for (QWidget* w : std::initializer_list<QWidget*>{&dlg, &form, &update}) {
        w->show();
        EXPECT_EQ(captionfit::clippedCaptions(w).join('\n').toStdString(), "") << qPrintable(w->windowTitle());
        w->hide();
    }
}

TEST_F(PasswordWindows, UnwritableStoreIsReported)
{
    // Creates a plain file named "blocker", so the store path below needs a folder where a file
    // already exists and the save cannot succeed.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Replaces the fixture's store by assignment; both helpers pass `store` to each new dialog, so
    // they pick up this path.
    store = PasswordStore(dir.filePath("blocker/TLQ.ini"));   // a file where the folder should be
    change("new", "new");
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_TRUE(boxes.shown.last().startsWith("stop Change Password: ")) << qPrintable(boxes.shown.last());
    // The failed save wrote nothing, so the default password still opens the dialog.
    EXPECT_EQ(enter("QORdigital"), QDialog::Accepted);
}

// The program's start-up door, with the real boxes and the per-user file:
// the modal dialogs are answered from timers.
class StartUpPassword : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");

    // Points the per-user configuration folder at the temporary folder, so `AskPassword` and the
    // default-path `PasswordStore` both use a file that starts out missing.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    void TearDown() override
    {
        // Restores the variable as it was before the test: removed if it was unset, otherwise set
        // back to its old value.
        if (oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldXdg);
    }

    // Types into the password dialog once it is up, presses OK, and closes
    // the message box that may follow; returns what AskPassword said.
    bool ask(const QString& typed, QString* box)
    {
        // `AskPassword` blocks in the dialog's own event loop. A zero-delay timer runs inside that
        // loop once the dialog is the active modal widget. The `ASSERT_NE` leaves only this
        // lambda, not the test.
        QTimer::singleShot(0, [typed, box] {
            auto* dlg = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            QTest::keyClicks(dlg->Password, typed);
            // Queued before the OK click, so it runs inside the loop of any message box the click
            // opens. If no box follows, it finds no `QMessageBox` and leaves `box` untouched.
            QTimer::singleShot(0, [box] {
                if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    *box = m->windowTitle() + ": " + m->text();
                    m->accept();
                }
            });
            QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        });
        // Returns only after the dialog and any box have been answered by the timers above.
        return AskPassword(nullptr);
    }
};

TEST_F(StartUpPassword, DefaultLetsInAndWrongEndsTheProgram)
{
    QString box;
    EXPECT_TRUE(ask("QORdigital", &box));
    EXPECT_TRUE(box.isEmpty());
    // A case-changed default is refused and reported with the real box's title and text.
    EXPECT_FALSE(ask("qordigital", &box));
    EXPECT_EQ(box, "Password: Wrong Password");
    // Asking never creates the file; only a change does.
    EXPECT_FALSE(QFile::exists(dir.filePath("TLQ.ini")));

    // The default-constructed store uses the per-user path under the redirected configuration
    // folder. After the change, the new password opens the door and the old default no longer
    // does.
    ASSERT_TRUE(PasswordStore().change("open sesame"));
    EXPECT_TRUE(QFile::exists(dir.filePath("TLQ.ini")));
    box.clear();
    EXPECT_TRUE(ask("open sesame", &box));
    EXPECT_FALSE(ask("QORdigital", &box));
}

// Update window on an in-memory line to a unit that acknowledges everything.
class UpdateWindow : public ::testing::Test {
protected:
    // The members are destroyed in reverse order, so `form` is destroyed first, before the
    // `progress` window and `comm` that it was given.
    QTemporaryDir dir;
    std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
    TComm comm;
    config::TStartForm progress;
    RecordingBoxes boxes;
    std::unique_ptr<TUpdateForm> form;

    void SetUp() override
    {
        // The fake unit answers any frame whose payload starts with byte 0xB0 with an encoded
        // answer of 16 zero bytes. It answers everything else, including frames it cannot decode,
        // with a single Ack byte.
        line->anyDevice = true;
        line->fallback.respond = [](const QByteArray& w) {
            const auto p = frame::decode(w);
            if (p && !p->isEmpty() && uint8_t(p->at(0)) == 0xB0) return frame::answer(QByteArray(16, '\0'));
            return QByteArray(1, char(frame::Ack));
        };
        comm.setPort(std::make_unique<FakePort>(line));
        comm.Com = 1;
        comm.Open();
        comm.Repeat = 3;
        form = std::make_unique<TUpdateForm>(comm, progress);
        form->setMessageBoxes(&boxes);
        // No preparation delay, so an update completes within one click.
        form->updater().setPrepareWaitMs(0);
        // Shown so that the tests can check whether the window closes itself.
        form->show();
    }

    // Writes a header line, one type-1 record of 40 pattern bytes at address 0x100, and an S9 end
    // record. The file has the same name each time, so a second call overwrites it.
    QString updateFile()
    {
        const QString path = dir.filePath("fw.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("QOR digital firmware update\n" + srecLine(1, 0x100, patternBytes(40)) + "\nS9030000FC\n");
        return path;
    }
};

TEST_F(UpdateWindow, TextsAndButtons)
{
    EXPECT_EQ(form->windowTitle(), "Update Firmware");
    EXPECT_EQ(form->Label1->text(), "Warning !");
    EXPECT_EQ(form->Label4->text(), "(In case you just want to activate a new configuration of QOR digital  press F1 "
                                    "and read \"Load Setups on the QOR digital\".)");
    EXPECT_EQ(form->Label6->text(), "Are you really sure?");
    EXPECT_EQ(form->BitBtn1->text(), "&Yes");
    EXPECT_EQ(form->BitBtn2->text(), "&No");
    EXPECT_TRUE(form->BitBtn2->isDefault());
    EXPECT_TRUE(form->FileEdit->text().isEmpty());
    // Pins the file edit's position and size so that layout changes show up here.
    EXPECT_EQ(form->FileEdit->geometry(), QRect(16, 352, 473, 21));
    // Esc chooses "&No".
    QTest::keyClick(form->FileEdit, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

// Enter after typing a good path chooses "&No" too: nothing is sent.
TEST_F(UpdateWindow, EnterChoosesNo)
{
    // Even with a valid file path typed in, Return triggers the default "&No": the window closes
    // and no frame reaches the line.
    QTest::keyClicks(form->FileEdit, updateFile());
    QTest::keyClick(form->FileEdit, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(line->payloads().isEmpty());
    form->show();
    // Return does not trigger "&Yes" even when that button has the focus; the window closes again
    // and still nothing is sent.
    form->BitBtn1->setFocus();
    QTest::keyClick(form->BitBtn1, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(line->payloads().isEmpty());
}

// The update window is modal; the progress window's Cancel must still take a
// click while the unit prepares a block. The update stops and says the
// firmware is incomplete.
TEST_F(UpdateWindow, CancelWhileTheUnitIsBusy)
{
    // Modality set on a visible widget only takes effect after the widget is hidden and shown
    // again, so the form is hidden, made application-modal and shown before the check that it is
    // the active modal widget.
    form->hide();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    ASSERT_EQ(QApplication::activeModalWidget(), form.get());
    line->fallback.respond = [](const QByteArray& w) {
        const auto p = frame::decode(w);
        // Never ready after a preparation.
        if (p && !p->isEmpty() && uint8_t(p->at(0)) == 0xB0) return QByteArray();
        return QByteArray(1, char(frame::Ack));
    };
    QTest::keyClicks(form->FileEdit, updateFile());
    // `duringWait` runs each time the link waits for an answer; on the third wait the progress
    // window must be the modal window, and its Cancel button is clicked.
    int waits = 0;
    line->duringWait = [&] {
        if (++waits != 3) return;
        ASSERT_TRUE(progress.CancelButton->isVisible());
        // Input goes to the topmost modal window: it must be the progress window, or
        // the Cancel button takes no click on a real display (QTest's clicks here
        // pass modality by).
        EXPECT_EQ(QGuiApplication::modalWindow(), progress.windowHandle());
        QTest::mouseClick(progress.CancelButton, Qt::LeftButton);
    };
    // The update runs inside this click and returns after the cancel has been handled.
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    // Cleared before the checks, so the lambda, which captures `waits` by reference, cannot run
    // again.
    line->duringWait = nullptr;
    EXPECT_EQ(form->lastResult(), UpdateResult::Cancelled);
    EXPECT_FALSE(progress.isVisible());
    // A cancelled update leaves the form open with "&Yes" enabled, so it can be started again.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last(), "stop Update Firmware: The firmware update was cancelled. The unit's firmware is "
                                  "incomplete: run the update again.");
    // No data and no marker went out.
    for (const QByteArray& p : line->payloads())
        EXPECT_NE(uint8_t(p.at(0)), 0x31) << p.toHex().constData();
    // Restores the fixture's non-modal state before the form is destroyed.
    form->setWindowModality(Qt::NonModal);
}

// A finished update is confirmed in the main window's status line (the update
// window closes itself).
TEST_F(UpdateWindow, SuccessIsConfirmedInTheMainWindow)
{
    QMainWindow main;
    // A second update window parented to a main window; on success it writes to that window's
    // status bar instead of showing a box.
    TUpdateForm child(comm, progress, &main);
    child.setMessageBoxes(&boxes);
    child.updater().setPrepareWaitMs(0);
    child.show();
    QTest::keyClicks(child.FileEdit, updateFile());
    QTest::mouseClick(child.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(child.lastResult(), UpdateResult::Done);
    EXPECT_EQ(main.statusBar()->currentMessage(), "Firmware updated");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(UpdateWindow, ButtonsDisabledAndClosingRefusedWhileUpdating)
{
    QTest::keyClicks(form->FileEdit, updateFile());
    int checks = 0, withProgress = 0;
    // The line takes time per byte, so the link waits and `duringWait` gets calls during the
    // update.
    line->byteTimeUs = 521;   // answers take time, so the link waits
    // On every wait both buttons must be disabled, and `reject` and `close` are attempted; the
    // form must stay visible, so both are refused while the update runs.
    line->duringWait = [&] {
        ++checks;
        EXPECT_FALSE(form->BitBtn1->isEnabled());
        EXPECT_FALSE(form->BitBtn2->isEnabled());
        // A `bool` counts as 1, so this counts the waits that happened while the progress window
        // was up.
        withProgress += progress.isVisible();   // hidden before the closing command
        form->reject();
        form->close();
        EXPECT_TRUE(form->isVisible());
    };
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    line->duringWait = nullptr;
    EXPECT_GT(checks, 0);
    EXPECT_GT(withProgress, 0);
    EXPECT_EQ(form->lastResult(), UpdateResult::Done);
    // The refusals did not change the result: success closes the window with `Accepted`.
    EXPECT_EQ(form->result(), QDialog::Accepted);   // success closes the window
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The last frame sent is the single byte 0x55, after the progress window was hidden.
    EXPECT_EQ(line->payloads().last(), QByteArray::fromHex("55"));
}

// A path typed as in a shell: "~" is the home folder.
TEST_F(UpdateWindow, LeadingTildeIsTheHomeFolder)
{
    const QString file = updateFile();
    const QByteArray oldHome = qgetenv("HOME");
    // HOME now names the temporary folder, so "~/fw.txt" resolves to the file written by
    // `updateFile`. HOME is restored right after the click, before the checks.
    qputenv("HOME", dir.path().toLocal8Bit());
    QTest::keyClicks(form->FileEdit, "~/" + QFileInfo(file).fileName());
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    qputenv("HOME", oldHome);
    EXPECT_EQ(form->lastResult(), UpdateResult::Done);
    EXPECT_TRUE(boxes.shown.isEmpty()) << qPrintable(boxes.shown.join('|'));
}

TEST_F(UpdateWindow, FailureKeepsTheWindowOpen)
{
    // A path to a file that was never written gives one stop box, leaves both buttons enabled, and
    // sends nothing.
    QTest::keyClicks(form->FileEdit, dir.filePath("missing.txt"));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(boxes.shown, QStringList{"stop Update Firmware: File does not exists"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_TRUE(form->BitBtn2->isEnabled());
    EXPECT_TRUE(line->payloads().isEmpty());
}

// A file with a bad line further down is refused before the unit hears anything;
// the box names the line.
TEST_F(UpdateWindow, BadLineSendsNothing)
{
    const QString path = dir.filePath("bad.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QOR digital firmware update\n" + srecLine(1, 0x100, patternBytes(10)) + "\nS1031234B7\n");
    f.close();
    QTest::keyClicks(form->FileEdit, path);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    // This box uses the caption "Update", not the window title "Update Firmware" that the
    // missing-file box uses.
    EXPECT_EQ(boxes.shown, QStringList{"stop Update: Wrong Checksum\nline 3: checksum B7, expected B6"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(line->payloads().isEmpty());
}

} // namespace
