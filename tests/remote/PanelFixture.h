/*
 * Each test gets its own skin and port folders, a simulator on COM3 and a RemoteProgram built on
 * the recording dialogs and the skin's qor.ini. SetUp runs in a fixed order: port folder in the
 * environment, simulator started, skin written, program started, window shown and exposed. The
 * transcript is then cleared, so received() holds only what the test itself sent. Subclasses
 * change the start by overriding writeSkin or byDevicePath, and TearDown destroys the program
 * before stopping the simulator.
 */
#pragma once
// The panel's main window started from the test skin against a simulated unit on COM3,
// with every dialog answered by a recorder (FakeDialogs).
#include "PanelRig.h"
#include "TestSkin.h"

#include "link/PortSearch.h"
#include "presets/PresetRecord.h"
#include "remote/AboutBox.h"
#include "support/ProfileFile.h"
#include "remote/RemoteDialogs.h"
#include "remote/RemoteProgram.h"
#include "remote/TLQForm.h"
#include "remote/WarnOkForm.h"
#include "remote/WarnYesNoForm.h"
#include "remote/editors/EditorForm.h"
#include "remote/editors/EditorControls.h"
#include "link/Commands.h"
#include "link/LinkLost.h"
#include "panel/PresetList.h"
#include "remote/editors/ModuleEditors.h"
#include "sim/Simulator.h"

#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

namespace paneltest {

struct Message {
    QString caption, text;
};

// Answers come from public fields that a test sets beforehand, and counters record what was asked.
// Message boxes are always accepted, openDocument always fails, and exitQuestion always cancels.
class FakeDialogs : public RemoteDialogs {
public:
    bool message(QWidget*, const QString& caption, const QString& text, Icon, bool) override
    {
        noteCursor();
        messages.push_back({caption, text});
        return true;
    }
    bool chooseFile(QWidget*, bool save, QString& path, int& filter) override
    {
        noteCursor();
        // An empty file field stands for a cancelled dialog, and nothing is recorded in files.
        if (file.isEmpty())
            return false;
        // Each pick is logged as "save <path>" or "open <path>", and filter is taken from
        // fileFilter (1 unless a test changes it).
        files << (save ? "save " : "open ") + file;
        path = file;
        filter = fileFilter;
        return true;
    }
    bool warnOk(TWarnOkForm&) override
    {
        ++warnings;
        return tickDontShow;
    }
    bool confirmPaste(TWarnYesNoForm&) override
    {
        noteCursor();
        ++pasteQuestions;
        return answerYes;
    }
    void about(TAboutBox& box) override
    {
        noteCursor();
        ++abouts;
        // Unless queryAbout is set, the about box is only counted and no version query reaches the
        // unit.
        if (queryAbout)
            box.FormShow();  // what showing it does: ask the unit for its version
    }
    bool queryAbout = false;
    // A dialog that waits for the user under the hourglass looks hung.
    void noteCursor()
    {
        // Every answer except warnOk and exitQuestion passes through here, so those two are never
        // counted under the hourglass.
        if (QApplication::overrideCursor())
            ++dialogsUnderHourglass;
    }
    int dialogsUnderHourglass = 0;
    bool openDocument(const QString& path) override
    {
        opened << path;
        return false;
    }
    ExitChoice exitQuestion(QWidget*, const QString&, ExitOffer) override
    {
        ++exitQuestions;
        return ExitChoice::Cancel;
    }
    int exitQuestions = 0;

    std::vector<Message> messages;
    int warnings = 0, pasteQuestions = 0, abouts = 0;
    bool tickDontShow = false, answerYes = true;
    QStringList opened;
    QString file;  // what the file dialogs answer; empty: cancelled
    int fileFilter = 1;
    QStringList files;
};

using QuietSearch = NoUnit;

inline QColor pixelOf(QWidget* w, QPoint p)
{
    // Each call renders the whole widget again, and p is in w's own coordinates.
    return w->grab().toImage().pixelColor(p);
}

// The main window started against a simulated unit on COM3.
class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(skinDir.isValid() && portDir.isValid());
        qputenv("QOR_PORT_DIR", portDir.path().toLocal8Bit());
        QString error;
        ASSERT_TRUE(sim.start(portDir.path(), 3, &error)) << error.toStdString();
        writeSkin();
        program = std::make_unique<RemoteProgram>(dialogs, skinDir.path() + "/qor.ini");
        QStringList args{"-com", "3"};
        // QOR_PORT_DIR is removed only after the simulator has started in that folder, so the
        // program can reach the unit only through the pty path it is given.
        if (byDevicePath()) {
            qunsetenv("QOR_PORT_DIR");
            args = QStringList{"-com", sim.ptyPath()};
        }
        ASSERT_EQ(program->start(args, &search), RemoteProgram::Start::Ready);
        w = program->mainWindow();
        ASSERT_TRUE(w->session.gate.connected);
        w->model.ops.prepareWaitMs = 10;
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Without this, the frames sent during the start-up search and connection would show up in
        // every test's received().
        sim.clearTranscript();
    }
    void TearDown() override
    {
        // The program goes first, so its link is torn down while the simulated unit still exists.
        program.reset();
        sim.stop();
    }
    virtual void writeSkin() { testskin::write(skinDir.path()); }
    // Started with "-com /dev/pts/N" and no port folder, as for a USB adapter.
    virtual bool byDevicePath() const { return false; }

    std::vector<QByteArray> received() const { return receivedBy(sim); }
    static void click(QWidget* c, QPoint p = {5, 5}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(c, b, Qt::NoModifier, p);
        QTest::mouseRelease(c, b, Qt::NoModifier, p);
    }
    void selectRow(int row)
    {
        click(w->presetRows[row]);
        // A tick that fires later would otherwise show up as an extra keep-alive frame in the
        // transcript.
        w->session.gate.keepAlive.setOn(false);  // keep-alive ticks would mix into the transcripts
    }
    int phaseSlot() const
    {
        // Only the 14 chain positions of the current preset are searched, and the result is -1
        // when none holds ModPhase.
        for (int i = 0; i < 14; ++i)
            if (w->model.memory.presets[w->model.memory.currentPreset].chain(i) == qor::ModPhase)
                return i;
        return -1;
    }
    QString warningsKey(const QString& key)
    {
        // The result is "missing" when the Warnings section has no such key, which is distinct
        // from any stored value.
        return qor::ProfileFile(skinDir.path() + "/qor.ini").readString("Warnings", key, "missing");
    }

    QTemporaryDir skinDir, portDir;
    qorsim::Simulator sim;
    FakeDialogs dialogs;
    QuietSearch search;
    std::unique_ptr<RemoteProgram> program;
    TTLQForm* w = nullptr;
};

} // namespace paneltest
