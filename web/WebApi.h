#pragma once
// The page's HTTP API on our server: who asks (a token, a session cookie, or anyone when
// the service has no token file), what their role allows, the checks every change passes
// (Origin, CSRF), the units by name, recall, backup jobs, the audit log, the metrics and
// the event stream. Nothing here writes presets, configuration, password or firmware.
#include "control/AuditLog.h"
#include "control/GuessDelay.h"
#include "control/TokenTable.h"
#include "facility/UnitAccess.h"
#include "web/BackupJobs.h"
#include "web/EventStreams.h"
#include "web/HttpExchange.h"
#include "web/Metrics.h"
#include "web/StaticFiles.h"
#include "web/WebSessions.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qor::web {

struct WebApiOptions {
    const qor::control::TokenTable* tokens = nullptr;  // null: no token file, everyone is an operator
    qor::control::AuditLog* log = nullptr;             // null: nothing is logged
    std::function<void(const QString&)> logLine;       // an audit line that could not be written, why
    QString pageFolder = QStringLiteral(":/web");
    int maxSessions = 256;
    qint64 sessionIdleMs = 12 * 3600 * 1000;
    int maxStreams = 32;
    int pingMs = 15000;
    int maxKeptBackups = 8;
    qint64 backupKeepMs = 10 * 60 * 1000;
    int loginDelayMs = 250;
    int loginDelayMaxMs = 8000;
    std::function<qint64()> clock;  // wall clock, ms since the epoch; unset: the system's
};

class WebApi : public QObject {
    Q_OBJECT
public:
    WebApi(std::vector<qor::facility::UnitAccess*> units, WebApiOptions options, QObject* parent = nullptr);

    void handle(const HttpRequest& request, std::shared_ptr<HttpExchange> exchange);
    HttpHandler handler();
    // A request the server refused before handing it over (421, 400, 413, ...), for the audit
    // log: `peer` as "10.0.4.7:51544".
    void auditRefusal(const QString& peer, int status, const QString& why);
    int openStreams() const { return streams_.count(); }

private:
    struct Caller;
    struct Route;
    Caller identify(const HttpRequest& request);
    void refuse(const HttpRequest& request, HttpExchange& exchange, const Caller& caller, int status, const QString& why,
                const QString& unit = {});
    void audit(const HttpRequest& request, const Caller& caller, const QString& unit, const QString& result, const QString& text);
    void writeAudit(const qor::control::AuditEntry& entry);
    qor::facility::UnitAccess* unitNamed(const QByteArray& name) const;
    qint64 now() const;

    void session(const HttpRequest& request, HttpExchange& exchange, const Caller& caller);
    void login(const HttpRequest& request, std::shared_ptr<HttpExchange> exchange, const Caller& caller);
    void logout(const HttpRequest& request, HttpExchange& exchange, const Caller& caller);
    void recall(const HttpRequest& request, std::shared_ptr<HttpExchange> exchange, const Caller& caller,
                qor::facility::UnitAccess& unit);
    void backup(const HttpRequest& request, HttpExchange& exchange, const Caller& caller, qor::facility::UnitAccess& unit);
    void download(HttpExchange& exchange, const Caller& caller, const QByteArray& id);
    void logLines(const HttpRequest& request, HttpExchange& exchange);
    void events(std::shared_ptr<HttpExchange> exchange, const Caller& caller);
    void pushBackup(const BackupJob& job);
    void watch(qor::facility::UnitAccess* unit);

    std::vector<qor::facility::UnitAccess*> units_;
    WebApiOptions options_;
    StaticFiles files_;
    WebSessions sessions_;
    BackupJobs jobs_;
    EventStreams streams_;
    Metrics metrics_;
    qor::control::GuessDelay loginDelay_;
    std::map<qor::facility::UnitAccess*, qor::facility::UnitState> pushed_;  // the state each stream saw last
};

// The status of a recall's answer: 200 done, 409 busy, 503 not connected, 422 refused.
int recallStatus(bool ok, const QString& text, bool connected);

} // namespace qor::web
