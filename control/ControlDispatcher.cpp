#include "control/ControlDispatcher.h"

#include "control/ControlClock.h"
#include "link/UnitSession.h"
#include "presets/PresetRecall.h"

namespace qor::control {

namespace {

// Requests that go to the unit: they run with the session token, one at a time.
bool onTheLine(Request::Kind kind)
{
    return kind == Request::Recall || kind == Request::Status || kind == Request::Backup;
}

QByteArray unsupported(const char* what)
{
    return errAnswer(QStringLiteral("%1 is not supported here").arg(QLatin1String(what)));
}

} // namespace

ControlDispatcher::ControlDispatcher(TComm& comm, QObject* parent) : QObject(parent), comm_(comm)
{
    // The token comes back deep inside the action's handler: look again afterwards.
    connect(&comm_, &TComm::actionsEnded, this, &ControlDispatcher::pump, Qt::QueuedConnection);
    // The deadline of a waiting request must pass even when nothing ends (a long search).
    // A slow look, never a spin.
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, &ControlDispatcher::pump);
}

void ControlDispatcher::submit(const Request& request, const Origin& origin,
                               std::function<void(const QByteArray&)> answer, std::function<bool()> wanted)
{
    submitWithProgress(request, origin, std::move(answer), std::move(wanted), {});
}

void ControlDispatcher::submitWithProgress(const Request& request, const Origin& origin,
                                           std::function<void(const QByteArray&)> answer, std::function<bool()> wanted,
                                           std::function<void(const QByteArray&)> interim)
{
    Job job;
    job.request = request;
    job.origin = origin;
    job.what = requestText(request);
    job.answer = std::move(answer);
    job.wanted = std::move(wanted);
    job.interim = std::move(interim);
    enqueue(std::move(job));
}

void ControlDispatcher::submitAction(const QString& what, const Origin& origin, std::function<QByteArray()> action,
                                     std::function<void(const QByteArray&)> answer)
{
    Job job;
    job.origin = origin;
    job.what = what;
    job.action = std::move(action);
    job.answer = std::move(answer);
    enqueue(std::move(job));
}

void ControlDispatcher::enqueue(Job job)
{
    job.deadline = nowMs() + waitMs;
    queue_.push_back(std::move(job));
    // Never from inside the caller (a socket's signal): the request runs from the event loop.
    QTimer::singleShot(0, this, &ControlDispatcher::pump);
}

void ControlDispatcher::finish(Job& job, const QByteArray& answer)
{
    QByteArray shown = answer;
    if (shown.endsWith('\n'))
        shown.chop(1);
    // What the program holds is read often by the programs that show it: not worth a line.
    if (!job.action && !onTheLine(job.request.kind)) {
        if (job.answer) job.answer(answer);
        return;
    }
    if (job.request.kind == Request::Backup && shown.startsWith("OK "))
        shown = "OK (" + QByteArray::number(shown.size() - 3) + " bytes)";
    emit logged(QStringLiteral("%1 from %2: %3").arg(job.what, job.origin.label, QString::fromUtf8(shown)));
    if (job.answer)
        job.answer(answer);
}

QByteArray ControlDispatcher::run(const Job& job)
{
    if (job.action)
        return job.action();
    const Request& r = job.request;
    switch (r.kind) {
    case Request::Recall:
        return recall ? recall(r.preset) : unsupported("recall");
    case Request::Status:
        return status ? status() : unsupported("status");
    case Request::Presets:
        return presets ? presets() : unsupported("presets");
    case Request::Chain:
        return chain ? chain() : unsupported("chain");
    case Request::Watch:
        return unsupported("watch");
    case Request::Backup: {
        if (!backup) return unsupported("backup");
        int last = -1;
        auto interim = job.interim;
        return backup([&last, interim](int percent) {
            if (percent == last || !interim) return;
            last = percent;
            interim(QByteArray(ProgressPrefix.data(), ProgressPrefix.size()) + QByteArray::number(percent) + '\n');
        });
    }
    default:
        return errAnswer(r.error.isEmpty() ? QStringLiteral("bad request") : r.error);
    }
}

void ControlDispatcher::ending()
{
    ending_ = true;
    pump();
}

void ControlDispatcher::pump()
{
    // One at a time: a request that arrives while one runs (inside its waits) finds the
    // token taken and queues.
    while (ending_ && !queue_.empty()) {
        Job job = std::move(queue_.front());
        queue_.pop_front();
        finish(job, errAnswer(QStringLiteral("the program is ending")));
    }
    while (!queue_.empty()) {
        Job& front = queue_.front();
        if (front.wanted && !front.wanted()) {
            // Nobody would hear the outcome: nothing goes to the unit for it.
            emit logged(QStringLiteral("%1 from %2: dropped, the client has gone").arg(front.what, front.origin.label));
            queue_.pop_front();
            continue;
        }
        if (!front.action && !onTheLine(front.request.kind)) {
            Job job = std::move(front);
            queue_.pop_front();
            finish(job, run(job));
            continue;
        }
        SessionToken token = SessionToken::take(comm_);
        if (!token) {
            if (nowMs() < front.deadline) {
                retry_.start();
                return;
            }
            Job job = std::move(front);
            queue_.pop_front();
            const QByteArray busy = errAnswer(QStringLiteral("busy: the unit is in use by another action"));
            if (ran)
                ran(job.what, job.origin, busy);
            finish(job, busy);
            continue;
        }
        Job job = std::move(front);
        queue_.pop_front();
        const QByteArray answer = run(job);
        token.release();
        if (ran)
            ran(job.what, job.origin, answer);
        finish(job, answer);
    }
    retry_.stop();
}

} // namespace qor::control
