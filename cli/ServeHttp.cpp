/*
 * Checks the --http options and runs the web API on an HTTP server. httpOptionsProblem rejects bad
 * combinations before anything starts. HttpService hands the API's handler to the server. start
 * parses the address again, sets up TLS and host names, then listens. url rebuilds the page
 * address from the kept address.
 */
#include "cli/ServeHttp.h"

#include "control/ControlServer.h"

namespace qorctl {

namespace {

qor::web::WebApiOptions apiOptions(const qor::control::TokenTable* tokens, qor::control::AuditLog* log,
                                   std::function<void(const QString&)> logLine)
{
    qor::web::WebApiOptions options;
    options.tokens = tokens;
    options.log = log;
    options.logLine = std::move(logLine);
    return options;
}

} // namespace

// Checks run in order and the first problem wins: a public address with only a TLS certificate
// reports the missing token file, not the TLS pair.
QString httpOptionsProblem(const HttpServeOptions& options, bool haveTokens)
{
    if (options.listen.isEmpty()) {
        if (!options.hosts.isEmpty() || !options.tlsCert.isEmpty() || !options.tlsKey.isEmpty())
            return QStringLiteral("--http-host, --tls-cert and --tls-key go with --http");
        return {};
    }
    QHostAddress address;
    quint16 port = 0;
    QString error;
    if (!qor::control::parseListenAddress(options.listen, &address, &port, &error)) return QStringLiteral("--http: ") + error;
    if (!address.isLoopback() && !haveTokens)
        return QStringLiteral("%1 is not a loopback address: serving the page there needs --token-file").arg(address.toString());
    if (options.tlsCert.isEmpty() != options.tlsKey.isEmpty()) return QStringLiteral("--tls-cert and --tls-key go together");
    // The list is filled only so that each name passes the same check the server applies; it is
    // then dropped.
    qor::web::HostAllowList names;
    for (const QString& host : options.hosts)
        if (!names.add(host, &error)) return QStringLiteral("--http-host %1: %2").arg(host, error);
    return {};
}

// api_ is declared before server_, so it is built first and its handler exists when the server
// takes it.
HttpService::HttpService(std::vector<qor::facility::UnitAccess*> units, const qor::control::TokenTable* tokens,
                         qor::control::AuditLog* log, std::function<void(const QString&)> logLine)
    : api_(std::move(units), apiOptions(tokens, log, logLine)), server_(api_.handler())
{
    QObject::connect(&server_, &qor::web::HttpServer::logged, [logLine](const QString& line) { logLine(QStringLiteral("web: ") + line); });
    QObject::connect(&server_, &qor::web::HttpServer::refused, &api_, [this](const QString& peer, int status, const QByteArray& reason) {
        // Connections turned away by the caps and slow clients are the server's log's, not
        // requests: a flood of them would push the log's real entries out.
        if (status == 503 || status == 408) return;
        api_.auditRefusal(peer, status, QString::fromUtf8(reason));
    });
}

bool HttpService::start(const HttpServeOptions& options, QString* error)
{
    quint16 port = 0;
    if (!qor::control::parseListenAddress(options.listen, &address_, &port, error)) return false;
    // TLS is set up before listen, so a certificate that cannot serve fails start before the port
    // is opened.
    if (!options.tlsCert.isEmpty() && !server_.useTls(options.tlsCert, options.tlsKey, error)) return false;
    server_.allowedHosts = options.hosts;
    return server_.listen(address_, port, error);
}

QString HttpService::url() const
{
    // IPv6 hosts are bracketed so the port's colon stays apart: ::1 gives "[::1]".
    const QString host = address_.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(address_.toString())
                                                                               : address_.toString();
    return QStringLiteral("%1://%2:%3/").arg(server_.tls() ? QStringLiteral("https") : QStringLiteral("http"), host).arg(server_.port());
}

} // namespace qorctl
