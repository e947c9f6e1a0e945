#pragma once
// Requests from outside (the local control socket, TCP clients) as actions of the program:
// one at a time, each with the session token held, so it never runs under the user's
// action, a transfer or the keep-alive. A request that finds the token taken waits for it
// up to `waitMs`, then is answered "busy".
#include "control/ControlProtocol.h"
#include "control/RequestSink.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

class TComm;

namespace qor::control {

class ControlDispatcher : public QObject, public RequestSink {
    Q_OBJECT
public:
    explicit ControlDispatcher(TComm& comm, QObject* parent = nullptr);

    // What the program does for each request, with the token held; each returns the whole
    // answer line (okAnswer / errAnswer). Unset: answered "not supported here".
    std::function<QByteArray(int preset)> recall;
    std::function<QByteArray()> status;
    // Read from what the program holds, without the line and without waiting for the token.
    std::function<QByteArray()> presets;
    std::function<QByteArray()> chain;
    // With the token held, as a recall; `progress` (0..100) goes to the client before the answer.
    std::function<QByteArray(const std::function<void(int percent)>& progress)> backup;

    // How long a request waits for the user's action (or a transfer) to end.
    int waitMs = 10000;

    // After each request that ran with the token (recall, status, an action) or found it
    // taken for too long ("busy"): what it was ("recall 12", "status", an action's name), who
    // asked and the answer line. Called with the token given back, before the requester has
    // the answer.
    std::function<void(const QString& what, const Origin& origin, const QByteArray& answer)> ran;

    // Queues a request; `answer` is called once with the answer line, after this returns.
    // The origin's label names the requester in the log ("socket", "tcp 127.0.0.1:40312").
    // `wanted`, when set, is asked just before the request runs: false (the client has gone)
    // drops it unrun, and `answer` is not called.
    void submit(const Request& request, const Origin& origin, std::function<void(const QByteArray&)> answer,
                std::function<bool()> wanted = {}) override;
    void submit(const Request& request, const QString& source, std::function<void(const QByteArray&)> answer,
                std::function<bool()> wanted = {})
    {
        submit(request, Origin{source, source, {}, {}}, std::move(answer), std::move(wanted));
    }
    // `interim` gets the lines before the answer (a backup's "PROGRESS n\n").
    void submitWithProgress(const Request& request, const Origin& origin, std::function<void(const QByteArray&)> answer,
                            std::function<bool()> wanted, std::function<void(const QByteArray&)> interim) override;
    // Queues an action of the program's own (a backup) among the requests: it runs in turn,
    // with the token held, and returns the answer line; `what` names it in the log.
    void submitAction(const QString& what, const Origin& origin, std::function<QByteArray()> action,
                      std::function<void(const QByteArray&)> answer);
    // Requests and actions waiting for their turn.
    int queued() const { return int(queue_.size()); }

    // The program is ending: what is queued, and whatever comes later, is answered so
    // instead of waiting for a connection that is about to close.
    void ending();


signals:
    // One line per request and its result, for the program's log or status area.
    void logged(const QString& line);

private:
    struct Job {
        Request request;
        Origin origin;
        QString what;                        // how the log names it
        std::function<QByteArray()> action;  // an action instead of a request
        std::function<void(const QByteArray&)> answer;
        std::function<bool()> wanted;
        std::function<void(const QByteArray&)> interim;
        qint64 deadline = 0;
    };
    void pump();
    void enqueue(Job job);
    void finish(Job& job, const QByteArray& answer);
    QByteArray run(const Job& job);

    TComm& comm_;
    std::deque<Job> queue_;
    bool ending_ = false;
    QTimer retry_;
};

} // namespace qor::control
