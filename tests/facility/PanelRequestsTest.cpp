// What a running panel tells the programs that show the unit elsewhere, over its control
// socket: its state as it changes, its preset list and the chain that plays, and a backup
// that leaves the panel's own presets as they are.
#include "../remote/PanelRig.h"
#include "Watcher.h"

#include "control/AuditLog.h"
#include "modules/PresetDocument.h"
#include "panel/PresetList.h"
#include "presets/PresetRecall.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace qor;

namespace {

int rowOf(TTLQForm* w, int record)
{
    for (int i = 0; i < TTLQForm::PresetRows; ++i)
        if (presetlist::recordOfRow(i, w->model.memory.listOffset) == record) return i;
    return -1;
}

QJsonValue answerJson(const QByteArray& answer)
{
    EXPECT_TRUE(answer.startsWith("OK ")) << answer.left(200).toStdString();
    const QJsonDocument d = QJsonDocument::fromJson(answer.mid(3));
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

} // namespace

TEST(PanelWatch, AWatcherGetsTheStateAtOnceAndEveryClick)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));
    Watcher watcher(rig.program->control()->socketName());
    const auto first = watcher.waitFor([](const facility::WatchedUnit&) { return true; });
    ASSERT_TRUE(first);
    EXPECT_EQ(watcher.lines.value(0), "OK");
    EXPECT_TRUE(first->state.connected);
    EXPECT_EQ(first->state.where, "COM3");
    // The unit's identification and firmware follow once the panel has asked.
    const auto named = watcher.waitFor([](const facility::WatchedUnit& u) { return !u.state.identity.isEmpty(); });
    ASSERT_TRUE(named);
    EXPECT_EQ(named->state.identity, "QOR digital");
    EXPECT_EQ(named->state.firmware, "2.16");
    EXPECT_EQ(named->state.card, 1);
    // The line's counters, and the unit's answers as they come.
    EXPECT_GT(named->counters.framesSent, 0u);
    EXPECT_GT(named->state.lastAnswerMs, QDateTime::currentMSecsSinceEpoch() - 60000);

    const int record = presetlist::recordOfRow(3, rig.w->model.memory.listOffset);
    const int display = RecordToDisplay(record);
    PanelRig::click(rig.w->presetRows[3]);
    const auto played = watcher.waitFor([&](const facility::WatchedUnit& u) { return u.state.activePreset == display; });
    ASSERT_TRUE(played) << watcher.lines.join('\n').toStdString();
    EXPECT_EQ(played->state.activeName, QString::fromStdString(rig.w->model.memory.presets[record].name()));
    // What plays changed; the list's text did not.
    EXPECT_GT(played->chainVersion, named->chainVersion);
    EXPECT_EQ(played->presetsVersion, named->presetsVersion);

    // A watcher asks nothing more: a line from it closes it.
    watcher.socket.write("STATUS\n");
    EXPECT_TRUE(waitUntil([&] { return watcher.socket.state() == QLocalSocket::UnconnectedState; }, 5000));
}

TEST(PanelRequests, PresetsAndChainAreWhatThePanelWouldPlay)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    TTLQForm* w = rig.w;
    // Before a load the list holds placeholders, which the panel refuses to play.
    QJsonArray list = answerJson(ask(rig, "PRESETS\n")).toArray();
    ASSERT_EQ(list.size(), 103);
    for (const QJsonValue& v : list) EXPECT_EQ(v["state"].toString(), "placeholder");
    EXPECT_EQ(answerJson(ask(rig, "CHAIN\n")).toObject(), QJsonObject());

    ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));
    list = answerJson(ask(rig, "PRESETS\n")).toArray();
    ASSERT_EQ(list.size(), 103);
    const struct {
        int index;
        const char* number;
    } rows[] = {{0, "1"}, {50, "51"}, {99, "100"}, {100, "A"}, {102, "C"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.number);
        const QJsonObject o = list.at(r.index).toObject();
        EXPECT_EQ(o["index"].toInt(), r.index);
        EXPECT_EQ(o["number"].toString(), r.number);
        EXPECT_EQ(o["name"].toString(), QString::fromStdString(w->model.memory.presets[DisplayToRecord(r.index)].name()));
        EXPECT_EQ(o["state"].toString(), "stored");
    }

    const int record = DisplayToRecord(70);
    ASSERT_TRUE(ask(rig, "RECALL 71\n").startsWith("OK 71 "));
    const QJsonObject chain = answerJson(ask(rig, "CHAIN\n")).toObject();
    EXPECT_EQ(chain["number"].toInt(), 71);
    EXPECT_EQ(chain["name"].toString(), QString::fromStdString(w->model.memory.presets[record].name()));
    // The entry of the one-preset document of what plays, as `qorctl export` writes it.
    const QJsonObject exported = QJsonDocument::fromJson(modules::exportPresetDocument(
        encodeSinglePreset(w->model.memory.presets[record]), PresetFileKind::SinglePreset))["presets"][0].toObject();
    EXPECT_EQ(chain["chain"], exported["chain"]);
    EXPECT_EQ(chain["modules"], exported["modules"]);
    EXPECT_FALSE(chain["chain"].toArray().isEmpty());
    // Nothing of it went to the unit.
    rig.sim.clearTranscript();
    ask(rig, "PRESETS\n");
    ask(rig, "CHAIN\n");
    EXPECT_EQ(rig.framesIn(), 0);
}

// The card's rows as the unit has them: without a card the panel refuses them.
TEST(PanelRequests, CardPresetsWithoutACardAreListedAsSuch)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));
    rig.sim.setCardPresent(false);
    Watcher watcher(rig.program->control()->socketName());
    ASSERT_TRUE(watcher.waitFor([](const facility::WatchedUnit& u) { return u.state.card == 0; }));
    const QJsonArray list = answerJson(ask(rig, "PRESETS\n")).toArray();
    ASSERT_EQ(list.size(), 103);
    EXPECT_EQ(list.at(99)["state"].toString(), "stored");
    for (int i = 100; i < 103; ++i) EXPECT_EQ(list.at(i)["state"].toString(), "nocard");
}

// The panel's clicks and the requests it serves, one line each in the user's audit log.
TEST(PanelAudit, AClickAndARequestWriteOneEntryEach)
{
    PanelRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    // Refused before the presets were read: written as an error.
    ask(rig, "RECALL 12\n");
    ASSERT_NO_FATAL_FAILURE(loadFromUnit(rig));
    const int record = presetlist::recordOfRow(2, rig.w->model.memory.listOffset);
    PanelRig::click(rig.w->presetRows[2]);
    ask(rig, "RECALL 71\n");
    ask(rig, "PRESETS\n");  // reads what the panel holds: not a request worth a line
    // In the user's audit log.
    std::vector<QJsonObject> entries;
    for (const QByteArray& line : control::AuditLog(rig.stateDir.path() + "/qor").tail(10))
        entries.push_back(QJsonDocument::fromJson(line).object());
    ASSERT_EQ(entries.size(), 3u);
    const QString number = presetNumberText(RecordToDisplay(record));
    const struct {
        const char* source;
        QString request, result, textStart;
    } expected[] = {
        {"socket", "recall 12", "error", "the panel's presets were not read"},
        {"panel", "recall " + number, "ok", number + " Show "},
        {"socket", "recall 71", "ok", "71 Show "},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i]["source"].toString(), expected[i].source);
        EXPECT_EQ(entries[i]["request"].toString(), expected[i].request);
        EXPECT_EQ(entries[i]["result"].toString(), expected[i].result);
        EXPECT_TRUE(entries[i]["text"].toString().startsWith(expected[i].textStart)) << entries[i]["text"].toString().toStdString();
        EXPECT_EQ(entries[i]["unit"].toString(), "COM3");
        EXPECT_FALSE(entries[i]["who"].toString().isEmpty());
        EXPECT_FALSE(entries[i]["time"].toString().isEmpty());
    }
    EXPECT_GE(rowOf(rig.w, DisplayToRecord(70)), 0);
}
