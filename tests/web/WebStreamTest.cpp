// What the API pushes and keeps: the event stream, backup jobs, the metrics, the audit log's
// tail and the page's files.
#include "ApiRig.h"

#include "control/AuditLog.h"
#include "control/TokenTable.h"
#include "web/WebApi.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qor::control;
using namespace qor::web;
using namespace webtest;

namespace {

// Invalid JSON or a non-object gives an empty object, so a missing field then reads as its default
// instead of failing the parse.
QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

TEST(EventStream, TellsEveryUnitAtOnceThenEachChange)
{
    // On opening, the stream gets one unit event per unit, studio2 second, plus presets and chain
    // snapshots; they are cleared below so later counts hold only changes.
    Rig rig;
    rig.unit.playing = QJsonObject{{"number", 12}, {"name", "News"}};
    auto stream = rig.send("GET", "/api/events", kStudio);
    ASSERT_TRUE(stream->streaming);
    ASSERT_EQ(stream->eventsNamed("unit").size(), 2u);
    EXPECT_EQ(object(stream->eventsNamed("unit")[1]).value("unit").toString(), "studio2");
    EXPECT_EQ(object(stream->eventsNamed("presets")[0]).value("presets").toArray().size(), 103);
    EXPECT_EQ(object(stream->eventsNamed("chain")[0]).value("chain").toObject().value("name").toString(), "News");
    stream->events.clear();

    // The index 11 comes back as preset number "12", a string, so the pushed number is one higher
    // than the index.
    rig.other.unitState.activePreset = 11;
    rig.other.unitState.activeName = "News";
    emit rig.other.stateChanged();
    ASSERT_EQ(stream->events.size(), 1u);
    EXPECT_EQ(stream->events[0].first, "unit");
    EXPECT_EQ(object(stream->events[0].second).value("preset").toObject().value("number").toString(), "12");
    emit rig.other.stateChanged();  // nothing new: nothing pushed
    EXPECT_EQ(stream->events.size(), 1u);
    // Entry 3 turning empty must show in the whole presets list pushed next, and the chain change
    // adds one chain event, for three in all.
    rig.unit.entries[3].state = qor::facility::PresetEntry::Empty;
    emit rig.unit.presetsChanged();
    emit rig.unit.chainChanged();
    ASSERT_EQ(stream->events.size(), 3u);
    EXPECT_EQ(object(stream->events[1].second).value("presets").toArray()[3].toObject().value("state").toString(), "empty");
    EXPECT_EQ(stream->events[2].first, "chain");

    stream->close();  // the browser went: no more pushes, the stream no longer counted
    EXPECT_EQ(rig.api->openStreams(), 0);
}

TEST(EventStream, AUnitThatFallsSilentIsToldWithoutAnyChangeOfItsOwn)
{
    // A pulled RS-232 cable leaves the adapter's port open: the unit stays "connected" and
    // only its last answer grows old.
    qint64 clock = 1'000'000;
    WebApiOptions options;
    // The API reads time only through this clock, so the test moves time by changing the variable;
    // the 10 ms check interval lets silence be noticed within the short waits below.
    options.clock = [&] { return clock; };
    options.silenceCheckMs = 10;
    Rig rig(true, options);
    rig.unit.unitState.lastAnswerMs = clock;
    rig.other.unitState.lastAnswerMs = clock;
    auto stream = rig.send("GET", "/api/events", kLobby);
    ASSERT_TRUE(stream->streaming);
    EXPECT_TRUE(object(stream->eventsNamed("unit")[0]).value("answering").toBool());
    waitUntil([] { return false; }, 50);  // the units were silent before the test set their answers
    stream->events.clear();

    // studio2's port is held by a panel, which keeps the line alive only while it plays a
    // preset: its quiet is no silence.
    rig.other.unitState.holder = "panel";
    emit rig.other.stateChanged();
    // Lets any push caused by the holder change arrive before the events are cleared.
    waitUntil([] { return false; }, 50);
    stream->events.clear();

    clock += qor::facility::UnitState::AnsweringWindowMs - 100;  // within the window: nothing new
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(stream->events.empty());

    clock += 200;  // studio1 said nothing for longer than the window, nor did the panel's unit
    // Only studio1 is reported: studio2 is held by a panel, so it still counts as answering
    // although it has been quiet just as long.
    ASSERT_TRUE(waitUntil([&] { return !stream->eventsNamed("unit").empty(); }));
    ASSERT_EQ(stream->eventsNamed("unit").size(), 1u);
    const QJsonObject silent = object(stream->eventsNamed("unit")[0]);
    EXPECT_EQ(silent.value("unit").toString(), "studio1");
    EXPECT_TRUE(silent.value("connected").toBool());
    EXPECT_FALSE(silent.value("answering").toBool());
    // The age is the clock minus lastAnswerMs: (AnsweringWindowMs - 100) + 200 = window + 100 ms,
    // hence greater than the window.
    EXPECT_GT(silent.value("lastAnswerAgeMs").toDouble(), double(qor::facility::UnitState::AnsweringWindowMs));
    stream->events.clear();
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(stream->events.empty()) << "told once, not at every look";

    // No stateChanged is emitted here: the periodic look alone must notice the fresh answer and
    // push answering true.
    rig.unit.unitState.lastAnswerMs = clock;  // it answers again
    ASSERT_TRUE(waitUntil([&] { return !stream->eventsNamed("unit").empty(); }));
    EXPECT_TRUE(object(stream->eventsNamed("unit")[0]).value("answering").toBool());
}

TEST(EventStream, PingsAndHasACap)
{
    // With maxStreams 2, the third stream is refused with 503 and never streams. The first two
    // each get a ping with an empty JSON object within waitUntil's default 5 s.
    WebApiOptions options;
    options.pingMs = 30;
    options.maxStreams = 2;
    Rig rig(true, options);
    auto first = rig.send("GET", "/api/events", kStudio);
    auto second = rig.send("GET", "/api/events", kAlice);
    auto third = rig.send("GET", "/api/events", kBob);
    EXPECT_TRUE(first->streaming && second->streaming);
    EXPECT_FALSE(third->streaming);
    EXPECT_EQ(third->status(), 503);
    EXPECT_TRUE(waitUntil([&] { return !first->eventsNamed("ping").empty() && !second->eventsNamed("ping").empty(); }));
    EXPECT_EQ(first->eventsNamed("ping").front(), "{}");
}

TEST(BackupJobs, RunOnePerUnitPushProgressToEngineersAndDownloadOnceByTheirOwner)
{
    // A fixed clock makes the download's file name predictable.
    qint64 clock = 1797236523120;  // 2026-12-14
    WebApiOptions options;
    options.clock = [&] { return clock; };
    Rig rig(true, options);
    auto engineerStream = rig.send("GET", "/api/events", kBob);
    auto operatorStream = rig.send("GET", "/api/events", kStudio);

    // Alice's credential is recorded as requester "desk-alice"; the 202 body carries the job id
    // used below to download.
    auto started = rig.send("POST", "/api/units/studio1/backup", kAlice);
    ASSERT_EQ(started->status(), 202);
    const QByteArray job = object(started->body()).value("job").toString().toLatin1();
    ASSERT_FALSE(job.isEmpty());
    ASSERT_EQ(rig.unit.backups.size(), 1u);
    EXPECT_EQ(rig.unit.backups[0].who, "desk-alice");
    // While a backup runs, a second one on the same unit is refused with 409, and the unit is not
    // asked again.
    EXPECT_EQ(rig.send("POST", "/api/units/studio1/backup", kBob)->status(), 409);
    EXPECT_EQ(rig.unit.backups.size(), 1u);
    // Downloading before the job finishes is a 409 as well.
    EXPECT_EQ(rig.send("GET", "/api/backups/" + job, kAlice)->status(), 409);

    // Drives the stored progress callback by hand. Only Bob's engineer stream gets the event, not
    // the studio's operator stream, and ok stays null until the job is done.
    rig.unit.backupProgress(40);
    ASSERT_EQ(engineerStream->eventsNamed("backup").size(), 1u);
    EXPECT_EQ(object(engineerStream->eventsNamed("backup")[0]),
              (QJsonObject{{"unit", "studio1"}, {"job", QString(job)}, {"percent", 40}, {"done", false}, {"ok", QJsonValue::Null}, {"error", ""}}));
    EXPECT_TRUE(operatorStream->eventsNamed("backup").empty());

    rig.unit.backupDone(true, "{\"presets\":[]}\n", {});
    EXPECT_EQ(object(engineerStream->eventsNamed("backup").back()).value("ok").toBool(), true);
    EXPECT_EQ(rig.send("GET", "/api/backups/" + job, kBob)->status(), 404);  // another engineer's
    auto download = rig.send("GET", "/api/backups/" + job, kAlice);
    EXPECT_EQ(download->status(), 200);
    EXPECT_EQ(download->body(), "{\"presets\":[]}\n");
    // The file name joins the unit name and the clock's day.
    EXPECT_EQ(download->header("content-disposition"), "attachment; filename=\"studio1-2026-12-14.json\"");
    EXPECT_EQ(rig.send("GET", "/api/backups/" + job, kAlice)->status(), 404);  // once
    EXPECT_EQ(rig.send("POST", "/api/units/studio1/backup", kAlice)->status(), 202);  // the unit is free again
}

TEST(BackupJobs, AFailureIsToldAndResultsExpire)
{
    qint64 clock = 1797236523120;
    WebApiOptions options;
    options.clock = [&] { return clock; };
    Rig rig(true, options);
    const QByteArray failed = object(rig.send("POST", "/api/units/studio1/backup", kAlice)->body()).value("job").toString().toLatin1();
    // The unit's failure text is passed through into the 422 body.
    rig.unit.backupDone(false, {}, "Connection to the QOR digital lost.");
    auto answer = rig.send("GET", "/api/backups/" + failed, kAlice);
    EXPECT_EQ(answer->status(), 422);
    EXPECT_TRUE(answer->body().contains("the backup failed: Connection to the QOR digital lost.")) << answer->body().constData();

    const QByteArray kept = object(rig.send("POST", "/api/units/studio2/backup", kAlice)->body()).value("job").toString().toLatin1();
    rig.other.backupDone(true, "{}", {});
    // One millisecond past backupKeepMs after completion, a finished result is gone: 404 even for
    // its owner.
    clock += options.backupKeepMs + 1;
    EXPECT_EQ(rig.send("GET", "/api/backups/" + kept, kAlice)->status(), 404);
}

TEST(Metrics, ArePrometheusTextWithEscapedLabels)
{
    WebApiOptions options;
    options.clock = [] { return qint64(100000); };
    Rig rig(true, options);
    // A quote and a backslash in the name test label escaping: each gets a backslash before it.
    // The disconnected unit reports link_up 0 and NaN for its answer age.
    rig.other.unitName = "odd\"name\\x";
    rig.other.unitState.connected = false;
    // Frames 1234, repeats 3, timeouts 1 and reconnects 2 appear in their own metrics. The last
    // value, 99588, against the clock's 100000 gives 412 ms, the 0.412 seconds expected.
    rig.unit.lineCounters = LinkCounters{1234, 3, 1, 2, 99588};
    rig.send("POST", "/api/units/studio1/recall", kStudio);  // a bad body: no recall
    // recalled is emitted directly, so the counts come from the signal, grouped by unit, source
    // and result: web ok twice, tcp error once.
    emit rig.unit.recalled("web", "ok");
    emit rig.unit.recalled("web", "ok");
    emit rig.unit.recalled("tcp", "error");
    auto metrics = rig.send("GET", "/metrics", kStudio);
    EXPECT_EQ(metrics->status(), 200);
    EXPECT_TRUE(metrics->responses.front().contentType.startsWith("text/plain; version=0.0.4"));
    const QByteArray text = metrics->body();
    for (const char* line : {"# TYPE qor_link_up gauge\n", "qor_link_up{unit=\"studio1\"} 1\n",
                             "qor_link_up{unit=\"odd\\\"name\\\\x\"} 0\n", "qor_last_answer_seconds{unit=\"studio1\"} 0.412\n",
                             "qor_last_answer_seconds{unit=\"odd\\\"name\\\\x\"} NaN\n", "qor_frames_sent_total{unit=\"studio1\"} 1234\n",
                             "qor_repeats_total{unit=\"studio1\"} 3\n", "qor_timeouts_total{unit=\"studio1\"} 1\n",
                             "qor_reconnects_total{unit=\"studio1\"} 2\n", "# TYPE qor_recalls_total counter\n",
                             "qor_recalls_total{unit=\"studio1\",source=\"web\",result=\"ok\"} 2\n",
                             "qor_recalls_total{unit=\"studio1\",source=\"tcp\",result=\"error\"} 1\n"})
        EXPECT_TRUE(text.contains(line)) << line << "\nin\n" << text.constData();
}

TEST(AuditLogRoute, GivesTheLastLinesAsObjects)
{
    Rig rig;
    // Five entries whose requests read recall 1 to recall 5, oldest first.
    for (int i = 0; i < 5; ++i) rig.log.append({0, "studio1", "tcp", "studio-pc", "", QStringLiteral("recall %1").arg(i + 1), "ok", "x"});
    // lines=2 returns the last two entries, still oldest first.
    auto answer = rig.send("GET", "/api/log?lines=2", kAlice);
    EXPECT_EQ(answer->status(), 200);
    const QJsonArray lines = QJsonDocument::fromJson(answer->body()).array();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toObject().value("request").toString(), "recall 4");
    EXPECT_EQ(lines[1].toObject().value("request").toString(), "recall 5");
    // Without lines, all five come back.
    EXPECT_EQ(QJsonDocument::fromJson(rig.send("GET", "/api/log", kAlice)->body()).array().size(), 5);
    // Zero, 1001 and a non-number are each refused with 400.
    for (const QByteArray& bad : {"0", "1001", "x"})
        EXPECT_EQ(rig.send("GET", "/api/log?lines=" + bad, kAlice)->status(), 400) << bad.constData();
}

TEST(PageFiles, AreServedWithoutATokenAndTheirTypes)
{
    Rig rig;
    // The page file is written under the rig's temporary directory, and the API is expected to
    // serve it from there.
    QDir().mkpath(rig.dir.filePath("page"));
    QFile page(rig.dir.filePath("page/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<!doctype html><title>QOR</title>");
    page.close();
    // The request goes straight to handle with no credential, unlike the rig.send calls, to show
    // that page files need none.
    auto exchange = std::make_shared<FakeExchange>();
    rig.api->handle(request("GET", "/"), exchange);
    EXPECT_EQ(exchange->status(), 200);
    EXPECT_EQ(exchange->responses.front().contentType, "text/html; charset=utf-8");
    EXPECT_EQ(exchange->body(), "<!doctype html><title>QOR</title>");
    auto missing = std::make_shared<FakeExchange>();
    // A file absent from the folder is a 404.
    rig.api->handle(request("GET", "/app.js"), missing);
    EXPECT_EQ(missing->status(), 404);
}

} // namespace
