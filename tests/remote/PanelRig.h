#pragma once
// The main window started from the test skin against a simulated unit on COM3, with
// the simulator's options chosen by the test and message boxes recorded.
#include "QuietDialogs.h"
#include "TestSkin.h"

#include "control/ControlClient.h"
#include "link/PortSearch.h"
#include "presets/PresetFiles.h"
#include "remote/PanelControl.h"
#include "remote/RemoteDialogs.h"
#include "remote/RemoteProgram.h"
#include "remote/TLQForm.h"
#include "remote/editors/EditorForm.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

// The real file dialogs; every other window answered at once.
class RigDialogs : public QtRemoteDialogs {
public:
    bool message(QWidget*, const QString&, const QString& text, Icon, bool) override
    {
        messages << text;
        return true;
    }
    bool warnOk(TWarnOkForm&) override { return false; }
    bool confirmPaste(TWarnYesNoForm&) override { return true; }
    void about(TAboutBox&) override {}
    bool openDocument(const QString&) override { return false; }

    QStringList messages;
};

using RigSearch = NoUnit;

// Payloads a simulated unit received since its transcript was last cleared, oldest first.
inline std::vector<QByteArray> receivedBy(const qorsim::Simulator& sim)
{
    std::vector<QByteArray> out;
    for (const auto& f : sim.transcript())
        if (f.direction == qorsim::Frame::In)
            out.push_back(f.payload);
    return out;
}

// Dialogs: how the test answers the program's windows.
template <class Dialogs>
struct PanelRigWith {
    QTemporaryDir skinDir, portDir, stateDir;  // stateDir: the panel's audit log
    qorsim::Simulator sim;
    Dialogs dialogs;
    RigSearch search;
    std::unique_ptr<RemoteProgram> program;
    TTLQForm* w = nullptr;

    explicit PanelRigWith(qorsim::Options options = {}) : sim(std::move(options)) {}
    ~PanelRigWith() { stop(); }

    void stop()
    {
        program.reset();
        w = nullptr;
        sim.stop();
    }

    // Call with ASSERT_NO_FATAL_FAILURE.
    void start()
    {
        ASSERT_TRUE(skinDir.isValid() && portDir.isValid());
        qputenv("QOR_PORT_DIR", portDir.path().toLocal8Bit());
        qunsetenv("STATE_DIRECTORY");
        qputenv("XDG_STATE_HOME", stateDir.path().toLocal8Bit());
        QString error;
        ASSERT_TRUE(sim.start(portDir.path(), 3, &error)) << error.toStdString();
        testskin::write(skinDir.path());
        program = std::make_unique<RemoteProgram>(dialogs, skinDir.path() + "/qor.ini");
        ASSERT_EQ(program->start({"-com", "3"}, &search), RemoteProgram::Start::Ready);
        w = program->mainWindow();
        ASSERT_TRUE(w->session.gate.connected);
        w->model.ops.prepareWaitMs = 10;
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        sim.clearTranscript();
    }

    // Payloads the unit received since the transcript was last cleared, oldest first.
    std::vector<QByteArray> received() const { return receivedBy(sim); }

    // The same, then the transcript emptied; the keep-alive is stopped first so that
    // only what the action sent is there.
    std::vector<QByteArray> takeReceived()
    {
        w->session.gate.keepAlive.setOn(false);
        std::vector<QByteArray> out = received();
        sim.clearTranscript();
        return out;
    }

    // Selects a row by a click and forgets its frames.
    void selectRow(int row)
    {
        click(w->presetRows[row]);
        takeReceived();
    }

    // Number of frames the unit received since the transcript was last cleared.
    int framesIn() const
    {
        int n = 0;
        for (const auto& f : sim.transcript())
            n += f.direction == qorsim::Frame::In;
        return n;
    }

    // Opens the module editor of `slot` and runs `inside` while it is shown modally.
    void inEditor(int slot, const std::function<void(qor::editors::TEditorForm*)>& inside)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* e = qobject_cast<qor::editors::TEditorForm*>(QApplication::activeModalWidget());
            if (e) {
                inside(e);
                ran = true;
                e->close();
            }
        });
        click(w->moduleImages[slot], testskin::editPoint());
        EXPECT_TRUE(ran);
    }

    static void click(QWidget* c, QPoint p = {5, 5})
    {
        QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, p);
    }
};

using PanelRig = PanelRigWith<RigDialogs>;

// Drags module image `from` by its name onto the place of module image `to`.
inline void dragModule(TTLQForm* w, int from, int to)
{
    TImageControl* src = w->moduleImages[from];
    QTest::mousePress(src, Qt::LeftButton, Qt::NoModifier, testskin::dragPoint());
    const QPoint target = w->moduleImages[to]->pos() + testskin::dragPoint() - src->pos();
    QTest::mouseMove(src, testskin::dragPoint() + QPoint(12, 0));
    QTest::mouseMove(src, target);
    QTest::mouseRelease(src, Qt::LeftButton, Qt::NoModifier, target);
}

// Presets named "Show N" on the unit, then LOAD FROM UNIT; the transcript emptied.
inline void loadFromUnit(PanelRig& rig)
{
    qor::PresetMemory m;
    for (int i = 0; i < qor::ImageRecords; ++i) m.presets[i].setName("Show " + std::to_string(i));
    qor::UpdateChecksums(m);
    rig.sim.setUnitMemory(qorsim::PresetHeaderAddress, qor::encodeAllPresets(m));
    rig.sim.setCardMemory(qorsim::CardHeaderAddress, qor::encodeCardPresets(m));
    PanelRig::click(rig.w->loadQorButton);
    ASSERT_GT(rig.w->model.marks.loads(), 0) << rig.dialogs.messages.join(" / ").toStdString() << " frames " << rig.framesIn();
    rig.sim.clearTranscript();
}

// Asks the panel from another thread (the blocking client), the panel's event loop running;
// `meanwhile` runs in the panel's thread once the request is on its way. Lines before the
// answer (progress) are collected in `interim`.
inline QByteArray ask(PanelRig& rig, const QByteArray& line, const std::function<void()>& meanwhile = {},
                      QList<QByteArray>* interim = nullptr)
{
    const QString name = rig.program->control()->socketName();
    EXPECT_FALSE(name.isEmpty());
    std::promise<qor::control::Asked> result;
    auto future = result.get_future();
    QEventLoop loop;
    std::thread t([&] {
        result.set_value(qor::control::askLocal(name, line, 60000, [interim](const QByteArray& l) {
            if (interim) interim->append(l);
        }));
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (meanwhile) meanwhile();
    if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) loop.exec();
    t.join();
    const qor::control::Asked a = future.get();
    EXPECT_TRUE(a.served) << a.error.toStdString();
    return a.answer;
}
