#pragma once
// Where the control listeners hand their requests: the program's dispatcher, or a router
// that passes each to the unit it names. The answer comes later, once, on the listener's
// thread; `wanted` (when set) is asked just before the request runs, and false drops it.
#include "control/ControlProtocol.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qor::control {

// Who sent a request: named in the program's log, the audit log and the metrics.
struct Origin {
    QString label;    // as the log names it: "socket", "tcp 127.0.0.1:40312"
    QString source;   // "socket", "tcp", "web", "api", "panel"
    QString who;      // the token's name, or the local user's name; empty when unknown
    QString address;  // the remote address and port; empty for local sources
};

class RequestSink {
public:
    virtual ~RequestSink() = default;
    virtual void submit(const Request& request, const Origin& origin, std::function<void(const QByteArray&)> answer,
                        std::function<bool()> wanted = {}) = 0;
    // The same for a request that sends lines before its answer (a backup's progress) to
    // `interim`; a sink that sends none answers as submit().
    virtual void submitWithProgress(const Request& request, const Origin& origin,
                                    std::function<void(const QByteArray&)> answer, std::function<bool()> wanted,
                                    std::function<void(const QByteArray&)> interim)
    {
        (void)interim;
        submit(request, origin, std::move(answer), std::move(wanted));
    }
};

} // namespace qor::control
