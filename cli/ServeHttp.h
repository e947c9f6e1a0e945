#pragma once
// The page and HTTP API of `qorctl serve --http`: our server with the API on it, listening
// where the options say (loopback only without a token file), TLS when asked.
#include "control/AuditLog.h"
#include "control/TokenTable.h"
#include "facility/UnitAccess.h"
#include "web/HttpServer.h"
#include "web/WebApi.h"

#include <QHostAddress>
#include <QStringList>

#include <functional>
#include <memory>

namespace qorctl {

struct HttpServeOptions {
    QString listen;        // --http HOST:PORT; empty: no page
    QStringList hosts;     // --http-host NAME, each
    QString tlsCert;       // --tls-cert FILE
    QString tlsKey;        // --tls-key FILE
};

// What is wrong with the options before anything starts (a usage error), empty when
// nothing: an address that is no address, a non-loopback one without a token file, TLS
// without both files, names without --http.
QString httpOptionsProblem(const HttpServeOptions& options, bool haveTokens);

class HttpService {
public:
    HttpService(std::vector<qor::facility::UnitAccess*> units, const qor::control::TokenTable* tokens,
                qor::control::AuditLog* log, std::function<void(const QString&)> logLine);
    // Listens; false with why (the port is taken, the TLS files cannot serve).
    bool start(const HttpServeOptions& options, QString* error);
    // "http://127.0.0.1:8080/"
    QString url() const;

private:
    qor::web::WebApi api_;
    qor::web::HttpServer server_;
    QHostAddress address_;
};

} // namespace qorctl
