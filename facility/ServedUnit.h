#pragma once
// A unit this process holds: its session, its preset store, its dispatcher and its local
// control socket run in a thread of their own, so a silent unit never delays another (the
// line's waits run nested event loops). What the page reads is a copy kept under a lock,
// brought up to date in the background while nothing else runs; recalls and backups are
// requests queued in the unit's thread like those of the local socket and TCP, and their
// answers come back on the thread this object lives in.
//
// The last answer's age is read (state().lastAnswerMs, counters()), never pushed:
// stateChanged is emitted when anything else in the state differs.
#include "control/RequestSink.h"
#include "facility/UnitAccess.h"
#include "facility/UnitWorker.h"

#include <QThread>

#include <memory>

namespace qor::facility {

class ServedUnit : public UnitAccess, public control::RequestSink {
    Q_OBJECT
public:
    explicit ServedUnit(UnitSetup setup, QObject* parent = nullptr);
    ~ServedUnit() override;

    // Starts the unit's thread: the start-up search, then the keep-alive, the socket and the
    // background reading. `started` tells how the search ended.
    void start();

    QString name() const override { return setup_.name; }
    UnitState state() const override;
    std::vector<PresetEntry> presets() const override;
    QJsonObject chain() const override;
    LinkCounters counters() const override;
    void recall(int displayIndex, const Requester& who, std::function<void(bool ok, const QString& text)> done) override;
    void backup(const Requester& who, std::function<void(int percent)> progress,
                std::function<void(bool ok, const QByteArray& document, const QString& error)> done) override;

    // A control protocol request (STATUS, RECALL) from a listener of this thread, queued
    // among the unit's requests. `wanted` is asked here, on this thread, while it waits.
    void submit(const control::Request& request, const control::Origin& origin,
                std::function<void(const QByteArray&)> answer, std::function<bool()> wanted = {}) override;

signals:
    // The start-up search is over (see UnitWorker::started).
    void started(bool found, const QString& heldElsewhere, bool socketServed);
    // One line for the program's log (without the unit's name).
    void logged(const QString& line);

private:
    // Runs `work` in the unit's thread.
    void inUnit(std::function<void()> work);
    void onRan(const QString& what, const control::Origin& origin, const QByteArray& answer);

    UnitSetup setup_;
    std::shared_ptr<UnitSnapshot> snapshot_;
    QThread thread_;
    UnitWorker* worker_ = nullptr;
};

// The origin of a request made through UnitAccess: its label names it in the log.
control::Origin originOf(const Requester& who);

} // namespace qor::facility
