// A backup asked of a running panel: read into a memory of the panel's request, given as
// the document `qorctl backup` then `qorctl export` write, with the panel's unsaved edits
// left as they are. Seconds: the whole internal area goes over the line.
#include "../remote/PanelRig.h"
#include "../control/Waiting.h"
#include "Watcher.h"

#include "facility/HeldUnit.h"
#include "panel/PresetList.h"

#include <QFile>

using namespace qor;

TEST(PanelBackup, IsQorctlsDocumentAndLeavesThePanelsEditsAlone)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));
    TTLQForm* w = rig.w;
    // An edit the user has not saved.
    PanelRig::click(w->presetRows[1]);
    const int record = w->model.selected();
    ASSERT_GE(record, 0);
    {
        SessionToken token = SessionToken::take(w->session.comm);
        w->model.rename("Unsaved");
    }
    const PresetMemory before = w->model.memory;
    ASSERT_TRUE(w->model.marks.anyChanged());

    Watcher watcher(rig.program->control()->socketName());
    facility::HeldUnit held("studio1", w->session.comm.deviceName());
    std::vector<control::AuditEntry> audit;
    held.audit = [&](const control::AuditEntry& e) { audit.push_back(e); };
    held.start();
    QList<int> progress;
    bool done = false, ok = false;
    QByteArray document;
    QString error;
    held.backup({"web", "desk-bob", "127.0.0.1:50001"}, [&](int p) { progress << p; },
                [&](bool o, const QByteArray& d, const QString& e) {
                    done = true;
                    ok = o;
                    document = d;
                    error = e;
                });
    ASSERT_TRUE(waitUntil([&] { return done; }, 110000));
    ASSERT_TRUE(ok) << error.toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), 100);
    // Watchers saw it run.
    EXPECT_TRUE(watcher.waitFor([](const facility::WatchedUnit& u) { return u.state.busy == "backup"; }, 1000));
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].request, "backup");
    EXPECT_EQ(audit[0].result, "ok");

    // The panel's image as it was: the unsaved name, its marks, what plays.
    EXPECT_EQ(w->model.memory.presets, before.presets);
    EXPECT_EQ(w->model.memory.presets[record].name(), "Unsaved");
    EXPECT_EQ(w->model.selected(), record);
    EXPECT_TRUE(w->model.marks.anyChanged());

    // What qorctl writes of the same unit, once the panel has let go of the port.
    rig.program.reset();
    rig.w = nullptr;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_PORT_DIR", rig.portDir.path());
    const QString qor = rig.stateDir.path() + "/unit.qor", json = rig.stateDir.path() + "/unit.json";
    const QorctlResult backup = qorctlBeside(env, {"backup", qor});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    const QorctlResult exported = qorctlBeside(env, {"export", qor, json});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(document, file.readAll());
}
