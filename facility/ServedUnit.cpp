/*
 * Runs a unit the service serves itself on a dedicated thread, where a UnitWorker does the work.
 * Calls from this thread are queued to the worker with inUnit. Its hooks, results and progress are
 * posted back here as signals and callbacks. State, presets, chain and counters are read under the
 * mutex of a snapshot shared with the worker. Recalls and backups are audited in onRan once the
 * worker reports them.
 */
#include "facility/ServedUnit.h"

#include "presets/PresetMemory.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace qor::facility {

// Builds a readable label from the source, address and person. Example: source "tcp", address
// "host", who "op" gives "tcp host (op)". Empty parts are left out.
control::Origin originOf(const Requester& who)
{
    QString label = who.source;
    if (!who.address.isEmpty()) label += QLatin1Char(' ') + who.address;
    if (!who.who.isEmpty()) label += QStringLiteral(" (%1)").arg(who.who);
    return {label, who.source, who.who, who.address};
}

// The snapshot starts disconnected with Unknown presets, and its holder marks the service as the
// one serving.
ServedUnit::ServedUnit(UnitSetup setup, QObject* parent)
    : UnitAccess(parent), setup_(std::move(setup)), snapshot_(std::make_shared<UnitSnapshot>())
{
    snapshot_->state.unit = setup_.name;
    snapshot_->state.holder = QStringLiteral("service");
    for (int i = 0; i < InternalPresets + 3; ++i) snapshot_->presets.push_back({i, {}, PresetEntry::Unknown});
    thread_.setObjectName(QStringLiteral("unit ") + setup_.name);
}

// end() is posted to the worker before the thread is asked to quit. The destructor then blocks
// until the thread has stopped, and the finished connection deletes the worker.
ServedUnit::~ServedUnit()
{
    if (worker_) {
        UnitWorker* worker = worker_;
        QMetaObject::invokeMethod(worker, [worker] { worker->end(); }, Qt::QueuedConnection);
    }
    thread_.quit();
    thread_.wait();
}

void ServedUnit::start()
{
    // start runs once; later calls find the worker and return.
    if (worker_) return;
    worker_ = new UnitWorker(setup_, snapshot_);
    // The hooks run in the unit's thread; what they tell is taken up on this one.
    QPointer<ServedUnit> self(this);
    worker_->log = [this](const QString& line) {
        QMetaObject::invokeMethod(this, [this, line] { emit logged(line); }, Qt::QueuedConnection);
    };
    worker_->started = [this](bool found, const QString& held, bool served) {
        QMetaObject::invokeMethod(this, [this, found, held, served] { emit started(found, held, served); },
                                  Qt::QueuedConnection);
    };
    // what is a bit set, so one call may raise several signals; e.g. StateChanged|PresetsChanged
    // emits stateChanged and presetsChanged.
    worker_->changed = [this](int what) {
        QMetaObject::invokeMethod(
            this,
            [this, what] {
                if (what & UnitWorker::StateChanged) emit stateChanged();
                if (what & UnitWorker::PresetsChanged) emit presetsChanged();
                if (what & UnitWorker::ChainChanged) emit chainChanged();
            },
            Qt::QueuedConnection);
    };
    worker_->ran = [this](const QString& what, const control::Origin& origin, const QByteArray& answer) {
        QMetaObject::invokeMethod(this, [this, what, origin, answer] { onRan(what, origin, answer); },
                                  Qt::QueuedConnection);
    };
    // The worker has no parent, so it can be moved to the thread. From then on its slots and
    // queued calls run there.
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // The worker's own start is queued, so it runs in the unit thread after the thread's event
    // loop begins.
    inUnit([worker = worker_] { worker->start(); });
}

void ServedUnit::inUnit(std::function<void()> work)
{
    // Any call that needs the worker starts the unit first. Queued calls then run in the order
    // they were posted.
    if (!worker_) {
        start();
    }
    QMetaObject::invokeMethod(worker_, std::move(work), Qt::QueuedConnection);
}

UnitState ServedUnit::state() const
{
    // Each getter copies under the lock, so a reader never sees a half-written update from the
    // unit thread.
    QMutexLocker lock(&snapshot_->mutex);
    return snapshot_->state;
}

std::vector<PresetEntry> ServedUnit::presets() const
{
    QMutexLocker lock(&snapshot_->mutex);
    return snapshot_->presets;
}

QJsonObject ServedUnit::chain() const
{
    QMutexLocker lock(&snapshot_->mutex);
    return snapshot_->chain;
}

LinkCounters ServedUnit::counters() const
{
    QMutexLocker lock(&snapshot_->mutex);
    return snapshot_->counters;
}

void ServedUnit::submit(const control::Request& request, const control::Origin& origin,
                        std::function<void(const QByteArray&)> answer, std::function<bool()> wanted)
{
    // Whether the requester still waits is known on this thread only: looked at here while
    // the request waits, read there when its turn comes.
    auto stillWanted = std::make_shared<std::atomic<bool>>(true);
    // While the request waits, wanted is polled every 100 ms on this thread into the shared flag.
    QPointer<QTimer> watch;
    if (wanted) {
        watch = new QTimer(this);
        watch->setInterval(100);
        connect(watch, &QTimer::timeout, this, [stillWanted, wanted] { *stillWanted = wanted(); });
        watch->start();
    }
    // The answer is posted back here and stops the polling timer. The timer runs until an answer
    // comes.
    auto back = [this, answer = std::move(answer), watch](const QByteArray& line) {
        QMetaObject::invokeMethod(
            this,
            [answer, watch, line] {
                if (watch) watch->deleteLater();
                if (answer) answer(line);
            },
            Qt::QueuedConnection);
    };
    // The worker gets a wanted check only if the caller gave one, and then it reads just the
    // atomic flag.
    std::function<bool()> askWanted;
    if (wanted) askWanted = [stillWanted] { return stillWanted->load(); };
    inUnit([worker = worker_, request, origin, back, askWanted] { worker->submit(request, origin, back, askWanted); });
}

void ServedUnit::recall(int displayIndex, const Requester& who, std::function<void(bool, const QString&)> done)
{
    control::Request request;
    request.kind = control::Request::Recall;
    request.preset = displayIndex;
    submit(request, originOf(who), [done](const QByteArray& answer) {
        const control::Answer a = control::readAnswer(answer);
        if (done) done(a.ok, a.text);
    });
}

void ServedUnit::backup(const Requester& who, std::function<void(int)> progress,
                        std::function<void(bool, const QByteArray&, const QString&)> done)
{
    // Progress and completion from the unit thread are both posted here, so the callers' functions
    // run on this thread.
    auto toHere = [this, progress](int percent) {
        QMetaObject::invokeMethod(this, [progress, percent] { if (progress) progress(percent); }, Qt::QueuedConnection);
    };
    auto doneHere = [this, done](bool ok, const QByteArray& document, const QString& error) {
        QMetaObject::invokeMethod(this, [done, ok, document, error] { if (done) done(ok, document, error); },
                                  Qt::QueuedConnection);
    };
    inUnit([worker = worker_, origin = originOf(who), toHere, doneHere] { worker->backup(origin, toHere, doneHere); });
}

void ServedUnit::onRan(const QString& what, const control::Origin& origin, const QByteArray& answer)
{
    // Only recalls and backups are audited; any other work the worker reports is ignored here.
    const bool isRecall = what.startsWith(QLatin1String("recall "));
    if (!isRecall && what != QLatin1String("backup"))
        return;
    const control::Answer a = control::readAnswer(answer);
    const QString result = a.ok ? QStringLiteral("ok") : QStringLiteral("error");
    if (audit) {
        control::AuditEntry entry;
        entry.timeMs = QDateTime::currentMSecsSinceEpoch();
        entry.unit = setup_.name;
        entry.source = origin.source;
        entry.who = origin.who;
        entry.address = origin.address;
        entry.request = what;
        entry.result = result;
        entry.text = a.text;
        audit(entry);
    }
    // Only a recall is also signalled, with ok or error as its result.
    if (isRecall)
        emit recalled(origin.source, result);
}

} // namespace qor::facility
