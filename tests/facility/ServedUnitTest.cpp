// A unit this process holds, each in its own thread, against the simulator on ptys and
// behind its TCP bridge: what the page reads follows the unit and every recall (from the
// page, the local socket, TCP), a silent unit delays no other, a pulled cable shows at
// once, and the backup is the document qorctl's backup and export make.
#include "../control/Waiting.h"
#include "../presets/SimRig.h"

#include "control/ControlClient.h"
#include "control/ControlName.h"
#include "control/ControlServer.h"
#include "control/UnitRouter.h"
#include "facility/ServedUnit.h"
#include "presets/PresetRecall.h"
#include "sim/TcpBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>

using namespace qor;
using namespace qor::facility;

namespace {

// Simulated units on COM3, COM4, ... of one port folder.
struct Units {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<qorsim::Simulator>> sims;
    PresetMemory onUnit = asWritten(sampleUnitMemory());

    explicit Units(int count = 1)
    {
        qputenv("QOR_PORT_DIR", dir.path().toLocal8Bit());
        for (int i = 0; i < count; ++i) {
            sims.push_back(std::make_unique<qorsim::Simulator>());
            QString error;
            EXPECT_TRUE(sims.back()->start(dir.path(), 3 + i, &error)) << error.toStdString();
            putOnUnit(*sims.back(), onUnit);
        }
    }
    qorsim::Simulator& sim(int i = 0) { return *sims.at(size_t(i)); }
    QString playing(int displayIndex) const
    {
        return presetNumberText(displayIndex) + " " + QString::fromStdString(onUnit.presets[DisplayToRecord(displayIndex)].name());
    }
    QString nameOf(int displayIndex) const
    {
        return QString::fromStdString(onUnit.presets[DisplayToRecord(displayIndex)].name());
    }
};

// A served unit, started and through its search.
std::unique_ptr<ServedUnit> serve(const QString& name, const QString& dev, bool found = true)
{
    UnitSetup setup;
    setup.name = name;
    setup.searchArgs = {"-com", dev};
    auto unit = std::make_unique<ServedUnit>(setup);
    QSignalSpy started(unit.get(), &ServedUnit::started);
    unit->start();
    EXPECT_TRUE(waitUntil([&] { return started.count() > 0; }, 20000));
    if (started.count() > 0) {
        EXPECT_EQ(started.at(0).at(0).toBool(), found) << name.toStdString();
    }
    return unit;
}

// Waits until the background reading has read every preset.
bool allRead(const ServedUnit& unit)
{
    return waitUntil(
        [&] {
            const auto presets = unit.presets();
            return std::none_of(presets.begin(), presets.end(),
                                [](const PresetEntry& e) { return e.state == PresetEntry::Unknown; });
        },
        30000);
}

struct Recalled {
    bool done = false;
    bool ok = false;
    QString text;
};

Recalled recallAndWait(ServedUnit& unit, int index, const Requester& who)
{
    Recalled r;
    unit.recall(index, who, [&](bool ok, const QString& text) { r = {true, ok, text}; });
    waitUntil([&] { return r.done; }, 30000);
    return r;
}

qorsim::Faults silent()
{
    qorsim::Faults f;
    f.silent = true;
    return f;
}

int recallFrames(const qorsim::Simulator& sim)
{
    int n = 0;
    for (const auto& f : sim.transcript())
        n += f.direction == qorsim::Frame::In && f.text.startsWith("ModuleParam");
    return n;
}

} // namespace

// Identity, firmware, the playing preset, the card, the 103 presets and the chain are read
// in the background; a recall from the page changes them, and is audited and counted.
TEST(ServedUnit, ShowsTheUnitAndFollowsARecallFromThePage)
{
    Units units;
    units.sim().setActivePreset(0, 5);
    auto unit = serve("studio1", "3");
    std::vector<control::AuditEntry> audit;
    unit->audit = [&](const control::AuditEntry& e) { audit.push_back(e); };
    QSignalSpy recalled(unit.get(), &UnitAccess::recalled);

    ASSERT_TRUE(waitUntil([&] { return !unit->state().identity.isEmpty() && unit->state().activePreset == 4; }, 20000));
    UnitState s = unit->state();
    EXPECT_TRUE(s.connected);
    EXPECT_EQ(s.unit, "studio1");
    EXPECT_EQ(s.holder, "service");
    EXPECT_EQ(s.where, "COM3");
    EXPECT_EQ(s.identity, "QOR digital");
    EXPECT_EQ(s.firmware, "2.16");
    EXPECT_EQ(s.card, 1);
    EXPECT_EQ(s.activeName, units.nameOf(4));
    EXPECT_GT(s.lastAnswerMs, 0);
    ASSERT_TRUE(allRead(*unit));
    const auto presets = unit->presets();
    ASSERT_EQ(presets.size(), 103u);
    for (int i : {0, 11, 99, 100, 102}) {
        EXPECT_EQ(presets[size_t(i)].state, PresetEntry::Stored) << i;
        EXPECT_EQ(presets[size_t(i)].name, units.nameOf(i)) << i;
    }
    EXPECT_EQ(unit->chain().value("name").toString(), units.nameOf(4));
    EXPECT_FALSE(unit->chain().value("chain").toArray().isEmpty());
    EXPECT_GT(unit->counters().framesSent, 0u);

    QSignalSpy chainChanged(unit.get(), &UnitAccess::chainChanged);
    const Recalled r = recallAndWait(*unit, 11, {"web", "desk-alice", "10.0.4.7:51544"});
    EXPECT_TRUE(r.ok) << r.text.toStdString();
    EXPECT_EQ(r.text, units.playing(11));
    EXPECT_GT(recallFrames(units.sim()), 0);
    ASSERT_TRUE(waitUntil([&] { return unit->state().activePreset == 11; }, 5000));
    EXPECT_EQ(unit->state().activeName, units.nameOf(11));
    EXPECT_TRUE(waitUntil([&] { return chainChanged.count() > 0; }, 5000));
    EXPECT_EQ(unit->chain().value("name").toString(), units.nameOf(11));
    ASSERT_TRUE(waitUntil([&] { return !audit.empty(); }, 5000));
    EXPECT_EQ(audit[0].unit, "studio1");
    EXPECT_EQ(audit[0].source, "web");
    EXPECT_EQ(audit[0].who, "desk-alice");
    EXPECT_EQ(audit[0].address, "10.0.4.7:51544");
    EXPECT_EQ(audit[0].request, "recall 12");
    EXPECT_EQ(audit[0].result, "ok");
    EXPECT_EQ(audit[0].text, units.playing(11));
    ASSERT_EQ(recalled.count(), 1);
    EXPECT_EQ(recalled.at(0).at(0).toString(), "web");
    EXPECT_EQ(recalled.at(0).at(1).toString(), "ok");

    // A refusal is said in words, audited as an error, and sends no activation.
    units.sim().setUnitMemory(qorsim::PresetRecordsAddress + DisplayToRecord(22) * 128, QByteArray(128, char(0xFF)));
    units.sim().clearTranscript();
    const Recalled empty = recallAndWait(*unit, 22, {"api", "robot", "127.0.0.1:4000"});
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.text, "preset 23 is empty on the unit; nothing sent");
    EXPECT_EQ(recallFrames(units.sim()), 0);
    ASSERT_TRUE(waitUntil([&] { return audit.size() == 2; }, 5000));
    EXPECT_EQ(audit[1].result, "error");
    EXPECT_EQ(audit[1].request, "recall 23");
    EXPECT_EQ(unit->state().activePreset, 11);
}

// Recalls on the unit's local socket and over TCP (named or not, in a one-unit service)
// show in the state, the audit log and the recall count like the page's own.
TEST(ServedUnit, RecallsFromTheSocketAndTcpAreFollowed)
{
    Units units;
    auto unit = serve("unit", "3");
    std::vector<control::AuditEntry> audit;
    unit->audit = [&](const control::AuditEntry& e) { audit.push_back(e); };
    QSignalSpy recalled(unit.get(), &UnitAccess::recalled);

    const QString socket = control::localSocketPath(units.sim().devicePath());
    const control::Asked asked = control::askLocal(socket, control::recallLine(6), 20000);
    EXPECT_EQ(asked.answer, "OK " + units.playing(6).toUtf8()) << asked.error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return unit->state().activePreset == 6 && audit.size() == 1; }, 5000));
    EXPECT_EQ(audit[0].source, "socket");
    EXPECT_FALSE(audit[0].who.isEmpty());
    EXPECT_TRUE(audit[0].address.isEmpty());

    control::UnitRouter router;
    router.add("unit", unit.get());
    control::ControlServer server(router);
    server.namedRequests = true;
    QString error;
    ASSERT_TRUE(server.listenTcp(QHostAddress::LocalHost, 0, {}, &error)) << error.toStdString();
    QTcpSocket client;
    QByteArray got;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { got += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, server.tcpPort());
    for (const auto& [line, index] : {std::pair<QByteArray, int>{"RECALL 9\n", 8}, {"RECALL unit 10\n", 9}}) {
        got.clear();
        client.write(line);
        ASSERT_TRUE(waitUntil([&] { return got.endsWith('\n'); }, 20000));
        EXPECT_EQ(got, "OK " + units.playing(index).toUtf8() + "\n");
        EXPECT_TRUE(waitUntil([&] { return unit->state().activePreset == index; }, 5000)) << line.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return audit.size() == 3; }, 5000));
    EXPECT_EQ(audit[2].source, "tcp");
    EXPECT_EQ(audit[2].address, QStringLiteral("127.0.0.1:%1").arg(client.localPort()));
    EXPECT_EQ(audit[2].request, "recall 10");
    EXPECT_EQ(recalled.count(), 3);
}

// Two units, one gone silent: a recall on the other is answered while the silent one's
// recall still waits for its time-outs, though it was asked first.
TEST(ServedUnit, ASilentUnitDelaysNoOther)
{
    Units units(2);
    auto studio1 = serve("studio1", "3");
    auto studio2 = serve("studio2", "4");
    ASSERT_TRUE(allRead(*studio2));
    units.sim(1).setFaults(silent());
    std::vector<std::string> events;
    studio2->recall(3, {"web", "a", {}}, [&](bool ok, const QString&) { events.push_back(ok ? "studio2 ok" : "studio2 failed"); });
    studio1->recall(4, {"web", "b", {}}, [&](bool ok, const QString& text) {
        events.push_back(ok ? "studio1 ok" : "studio1 failed: " + text.toStdString());
    });
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }, 60000));
    EXPECT_EQ(events, (std::vector<std::string>{"studio1 ok", "studio2 failed"}));
    EXPECT_TRUE(studio2->state().connected);  // silent, not gone: the age of its last answer grows
}

// A pulled cable (the pty closes; the device server drops the connection) shows as not
// connected, where the unit is looked for; when it comes back, connected again.
TEST(ServedUnit, APulledCableShowsAtOnce)
{
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "tcp://" : "pty");
        Units units;
        qorsim::TcpBridge bridge;
        QString dev = "3";
        if (tcp) {
            QString error;
            ASSERT_TRUE(bridge.start("127.0.0.1", 0, units.sim().devicePath(), &error)) << error.toStdString();
            dev = QStringLiteral("tcp://127.0.0.1:%1").arg(bridge.port());
        }
        auto unit = serve("unit", dev);
        ASSERT_TRUE(waitUntil([&] { return !unit->state().identity.isEmpty(); }, 20000));
        QSignalSpy changed(unit.get(), &UnitAccess::stateChanged);
        units.sim().unplug(3000);
        // Pushed as it is read: the change is told.
        ASSERT_TRUE(waitUntil([&] { return !unit->state().connected && changed.count() > 0; }, 10000));
        EXPECT_EQ(unit->state().where, tcp ? dev : QStringLiteral("COM3"));
        const Recalled r = recallAndWait(*unit, 1, {"web", "a", {}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, "the unit does not answer; looking for it again");
        ASSERT_TRUE(waitUntil([&] { return unit->state().connected; }, 20000));
        EXPECT_EQ(unit->counters().reconnects, 1u);
    }
}

// The backup is the document `qorctl backup` + `qorctl export` make, byte for byte, with
// its progress; a silent unit gives no document but the reason.
TEST(ServedUnit, BackupIsWhatQorctlExports)
{
    Units units;
    const QString qorctl = qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl";
    const QString file = units.dir.path() + "/all.qor", json = units.dir.path() + "/all.json";
    QProcess p;
    p.start(qorctl, {"-q", "-com", "3", "backup", file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    p.start(qorctl, {"export", file, json});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile exported(json);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray expected = exported.readAll();

    auto unit = serve("unit", "3");
    std::vector<control::AuditEntry> audit;
    unit->audit = [&](const control::AuditEntry& e) { audit.push_back(e); };
    struct Outcome {
        bool done = false, ok = false;
        QByteArray document;
        QString error;
        std::vector<int> progress;
    };
    auto backup = [&] {
        auto o = std::make_shared<Outcome>();
        unit->backup({"web", "eng", "10.0.0.1:1"}, [o](int percent) { o->progress.push_back(percent); },
                     [o](bool ok, const QByteArray& document, const QString& error) {
                         o->done = true;
                         o->ok = ok;
                         o->document = document;
                         o->error = error;
                     });
        waitUntil([&] { return o->done; }, 60000);
        return o;
    };
    auto good = backup();
    ASSERT_TRUE(good->ok) << good->error.toStdString();
    EXPECT_EQ(good->document, expected);
    ASSERT_FALSE(good->progress.empty());
    EXPECT_TRUE(std::is_sorted(good->progress.begin(), good->progress.end()));
    EXPECT_EQ(good->progress.back(), 100);
    EXPECT_EQ(unit->state().busy, "");

    units.sim().setFaults(silent());
    auto silent = backup();
    EXPECT_FALSE(silent->ok);
    EXPECT_TRUE(silent->document.isEmpty());
    EXPECT_FALSE(silent->error.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return audit.size() == 2; }, 5000));
    EXPECT_EQ(audit[0].request, "backup");
    EXPECT_EQ(audit[0].result, "ok");
    EXPECT_EQ(audit[1].result, "error");
    EXPECT_EQ(audit[1].text, silent->error);
}
