/*
 * FakeUnit stands in for a facility unit. Its getters return whatever the test put in its public
 * fields. recall logs the call, emits recalled and answers at once from recallOk and recallText.
 * backup only stores the requester and both callbacks, so the test can drive progress and
 * completion later by hand. FakeExchange stands in for one HTTP connection: it collects responses
 * and pushed events until close, which runs the onClosed callback at most once. request builds an
 * HttpRequest from a method and target, and waitUntil spins the Qt event loop so timers in the
 * code under test can fire.
 */
#pragma once
// What the web tests share: a unit that records what it is asked and answers as told, an
// exchange that records what the application answered, and requests made up in place.
#include "facility/UnitAccess.h"
#include "web/HttpExchange.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <vector>

namespace webtest {

struct FakeUnit : qor::facility::UnitAccess {
    // One recorded recall call: the preset index asked for and the requester that asked.
    struct Recall {
        int index;
        qor::facility::Requester who;
    };
    QString unitName = "studio1";
    qor::facility::UnitState unitState;
    std::vector<qor::facility::PresetEntry> entries;
    QJsonObject playing;
    // Returned as is by counters(), so a test sets the values the metrics should report.
    LinkCounters lineCounters;
    // The recall's answer; the unit then says so on `recalled`.
    bool recallOk = true;
    QString recallText = "12 News";
    // Every recall and backup in the order they came; receivedNothing is true only while both are
    // empty.
    std::vector<Recall> recalls;
    std::vector<qor::facility::Requester> backups;
    // Callbacks of the latest backup call, which replace any earlier ones; they stay empty until
    // backup is called, so a test must start a backup before invoking them.
    std::function<void(int)> backupProgress;
    std::function<void(bool, const QByteArray&, const QString&)> backupDone;

    // Starts connected, held by "service", with 103 stored presets indexed 0 to 102; unitName and
    // unitState.unit both take the given name.
    explicit FakeUnit(const QString& name = "studio1") : unitName(name)
    {
        unitState.unit = name;
        unitState.connected = true;
        unitState.where = "/dev/ttyUSB0";
        unitState.holder = "service";
        // Index i is named Preset i+1, so entries[3] is "Preset 4".
        for (int i = 0; i < 103; ++i)
            entries.push_back({i, QStringLiteral("Preset %1").arg(i + 1), qor::facility::PresetEntry::Stored});
    }
    QString name() const override { return unitName; }
    qor::facility::UnitState state() const override { return unitState; }
    std::vector<qor::facility::PresetEntry> presets() const override { return entries; }
    QJsonObject chain() const override { return playing; }
    LinkCounters counters() const override { return lineCounters; }
    // Records the call, emits recalled, then calls done, so listeners to recalled see the result
    // before the requester's callback runs; nothing waits for the event loop.
    void recall(int index, const qor::facility::Requester& who, std::function<void(bool, const QString&)> done) override
    {
        recalls.push_back({index, who});
        emit recalled(who.source, recallOk ? "ok" : "error");
        done(recallOk, recallText);
    }
    // Unlike recall, answers nothing: the job stays pending until the test calls backupProgress or
    // backupDone.
    void backup(const qor::facility::Requester& who, std::function<void(int)> progress,
                std::function<void(bool, const QByteArray&, const QString&)> done) override
    {
        backups.push_back(who);
        backupProgress = std::move(progress);
        backupDone = std::move(done);
    }
    bool receivedNothing() const { return recalls.empty() && backups.empty(); }
};

// Once closed, respond and pushEvent drop their input, so nothing the application sends after the
// client has gone is recorded.
struct FakeExchange : qor::web::HttpExchange {
    std::vector<qor::web::HttpResponse> responses;
    std::vector<std::pair<QByteArray, QByteArray>> events;
    bool streaming = false;
    bool open = true;
    std::function<void()> closed;

    void respond(const qor::web::HttpResponse& response) override
    {
        if (open) responses.push_back(response);
    }
    // Assigns streaming as a side effect: when open it becomes true and the call returns true;
    // when closed, && short-circuits and streaming keeps its value.
    bool openEvents() override { return open && (streaming = true); }
    bool pushEvent(const QByteArray& event, const QByteArray& data) override
    {
        // Pushes count only after openEvents succeeded; a plain response does not enable them.
        if (!open || !streaming) return false;
        events.emplace_back(event, data);
        return true;
    }
    bool alive() const override { return open; }
    void close() override
    {
        if (!open) return;
        open = false;
        if (closed) closed();
    }
    void onClosed(std::function<void()> f) override { closed = std::move(f); }

    // Only the first response is read; 0 means nothing was answered, which no real status uses.
    int status() const { return responses.empty() ? 0 : responses.front().status; }
    QByteArray body() const { return responses.empty() ? QByteArray() : responses.front().body; }
    QByteArray header(const QByteArray& name) const
    {
        // Lowers the stored key but not name, so callers must pass a lower-case name:
        // "content-disposition" matches a stored "Content-Disposition", but not the other way
        // round.
        if (!responses.empty())
            for (const auto& [key, value] : responses.front().headers)
                if (key.toLower() == name) return value;
        return {};
    }
    // Data of each event with that name in push order, e.g. after unit, presets, unit it returns
    // the two unit payloads.
    std::vector<QByteArray> eventsNamed(const QByteArray& name) const
    {
        std::vector<QByteArray> out;
        for (const auto& [event, data] : events)
            if (event == name) out.push_back(data);
        return out;
    }
};

// Splits the target at its first '?': "/api/log?lines=2" gives path "/api/log" and query
// "lines=2"; without '?' the query is empty. The host header always comes before the caller's
// headers, and the peer is loopback port 50000.
inline qor::web::HttpRequest request(const QByteArray& method, const QByteArray& target,
                                     std::vector<std::pair<QByteArray, QByteArray>> headers = {}, const QByteArray& body = {})
{
    qor::web::HttpRequest r;
    r.method = method;
    const qsizetype q = target.indexOf('?');
    r.path = q < 0 ? target : target.left(q);
    r.query = q < 0 ? QByteArray() : target.mid(q + 1);
    r.headers.emplace_back("host", "127.0.0.1:8080");
    for (auto& h : headers) r.headers.push_back(std::move(h));
    r.body = body;
    r.peer = QHostAddress("127.0.0.1");
    r.peerPort = 50000;
    return r;
}

// Runs the event loop until `done` or `ms` passed.
template <class F>
bool waitUntil(F done, int ms = 5000)
{
    // Each pass handles events for at most 20 ms, then sleeps 2 ms. done is checked once more
    // after the loop, so the result reflects the final state even on timeout. With a condition
    // that is always false, the call just lets timers run for ms.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

} // namespace webtest
