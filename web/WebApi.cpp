#include "web/WebApi.h"

#include "control/ControlProtocol.h"
#include "web/WebApiParts.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

namespace qor::web {

using qor::control::Role;

namespace {

const QByteArray SessionCookie = "qor_session";

enum class Op { Session, Login, Logout, Units, Presets, Chain, Recall, Backup, Download, Log, Events, Metrics };

struct RouteForm {
    const char* method;
    const char* pattern;  // "*" matches one segment
    Op op;
    Role role;
    bool open;  // answered without a token (the login itself)
};

const RouteForm routes[] = {
    {"GET", "/api/session", Op::Session, Role::Viewer, false},
    {"POST", "/api/login", Op::Login, Role::Viewer, true},
    {"POST", "/api/logout", Op::Logout, Role::Viewer, false},
    {"GET", "/api/units", Op::Units, Role::Viewer, false},
    {"GET", "/api/units/*/presets", Op::Presets, Role::Viewer, false},
    {"GET", "/api/units/*/chain", Op::Chain, Role::Viewer, false},
    {"POST", "/api/units/*/recall", Op::Recall, Role::Operator, false},
    {"POST", "/api/units/*/backup", Op::Backup, Role::Engineer, false},
    {"GET", "/api/backups/*", Op::Download, Role::Engineer, false},
    {"GET", "/api/log", Op::Log, Role::Engineer, false},
    {"GET", "/api/events", Op::Events, Role::Viewer, false},
    {"GET", "/metrics", Op::Metrics, Role::Viewer, false},
};

// The route whose pattern the path matches, and the "*" segment; `methodFits` false when
// the path is known but not with this method.
const RouteForm* matchRoute(const QByteArray& method, const QByteArray& path, QByteArray* segment, bool* pathKnown)
{
    const QList<QByteArray> parts = path.split('/');
    *pathKnown = false;
    for (const RouteForm& route : routes) {
        const QList<QByteArray> pattern = QByteArray(route.pattern).split('/');
        if (pattern.size() != parts.size()) continue;
        QByteArray star;
        bool fits = true;
        for (qsizetype i = 0; i < parts.size() && fits; ++i) {
            if (pattern[i] == "*") {
                star = parts[i];
                fits = !star.isEmpty();
            } else {
                fits = pattern[i] == parts[i];
            }
        }
        if (!fits) continue;
        *pathKnown = true;
        if (method != route.method) continue;
        *segment = star;
        return &route;
    }
    return nullptr;
}

QByteArray cookieHeader(const QByteArray& id, bool tls, bool ending = false)
{
    return SessionCookie + '=' + id + "; HttpOnly; SameSite=Strict; Path=/" + (ending ? "; Max-Age=0" : "") + (tls ? "; Secure" : "");
}

} // namespace

WebApi::WebApi(std::vector<qor::facility::UnitAccess*> units, WebApiOptions options, QObject* parent)
    : QObject(parent),
      units_(std::move(units)),
      options_(std::move(options)),
      files_(options_.pageFolder),
      sessions_(options_.maxSessions, options_.sessionIdleMs),
      jobs_(options_.maxKeptBackups, options_.backupKeepMs),
      streams_(options_.maxStreams, options_.pingMs),
      metrics_(units_)
{
    loginDelay_.firstMs = options_.loginDelayMs;
    loginDelay_.maxMs = options_.loginDelayMaxMs;
    for (qor::facility::UnitAccess* unit : units_) watch(unit);
    // A pulled cable between adapter and unit leaves the port open: only the silence tells.
    silence_.setInterval(options_.silenceCheckMs);
    connect(&silence_, &QTimer::timeout, this, [this] {
        if (streams_.count() == 0) return;
        const qint64 at = now();
        for (qor::facility::UnitAccess* u : units_)
            if (u->state().answering(at) != answering_[u]) pushState(u, true);
    });
    silence_.start();
}

HttpHandler WebApi::handler()
{
    QPointer<WebApi> self(this);
    return [self](const HttpRequest& request, std::shared_ptr<HttpExchange> exchange) {
        if (self) self->handle(request, std::move(exchange));
    };
}

qint64 WebApi::now() const
{
    return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
}

qor::facility::UnitAccess* WebApi::unitNamed(const QByteArray& name) const
{
    for (qor::facility::UnitAccess* unit : units_)
        if (unit->name().toUtf8() == name) return unit;
    return nullptr;
}

WebApi::Caller WebApi::identify(const HttpRequest& request)
{
    Caller caller;
    caller.source = QStringLiteral("api");
    const QByteArray authorization = request.header("authorization");
    if (options_.tokens && authorization.startsWith("Bearer ")) {
        // A wrong bearer token stays unknown even with a good cookie beside it.
        if (const qor::control::NamedToken* entry = options_.tokens->find(authorization.mid(7).trimmed())) {
            caller = Caller{true, entry->role, entry->name, QStringLiteral("api"), "token:" + entry->name.toUtf8(), nullptr, true};
        }
        return caller;
    }
    const QByteArray id = cookieValue(request.header("cookie"), SessionCookie);
    if (const WebSession* session = sessions_.use(id, now())) {
        caller = Caller{true, session->role, session->name, QStringLiteral("web"), "session:" + session->id, session, false};
    } else if (!options_.tokens) {
        caller.known = true;
        caller.role = Role::Operator;
    }
    return caller;
}

void WebApi::audit(const HttpRequest& request, const Caller& caller, const QString& unit, const QString& result, const QString& text)
{
    writeAudit({0, unit, caller.source, caller.name, request.peerText(), QString::fromLatin1(request.method + ' ' + request.path),
                result, text});
}

void WebApi::writeAudit(const qor::control::AuditEntry& entry)
{
    QString error;
    if (options_.log && !options_.log->append(entry, &error) && options_.logLine) options_.logLine(error);
}

void WebApi::refuse(const HttpRequest& request, HttpExchange& exchange, const Caller& caller, int status, const QString& why,
                    const QString& unit)
{
    audit(request, caller, unit, QStringLiteral("refused"), why);
    HttpResponse response = errorResponse(status, why);
    if (status == 401) response.headers.emplace_back("WWW-Authenticate", "Bearer");
    exchange.respond(response);
}

void WebApi::auditRefusal(const QString& peer, int status, const QString& why)
{
    writeAudit({0, {}, QStringLiteral("api"), {}, peer, QStringLiteral("HTTP request"), QStringLiteral("refused"),
                QStringLiteral("%1 %2").arg(status).arg(why)});
}

void WebApi::handle(const HttpRequest& request, std::shared_ptr<HttpExchange> exchange)
{
    if (request.method == "GET")
        if (std::optional<HttpResponse> file = files_.get(request.path)) return exchange->respond(*file);

    const Caller caller = identify(request);
    QByteArray segment;
    bool pathKnown = false;
    const RouteForm* route = matchRoute(request.method, request.path, &segment, &pathKnown);
    const QString unitName = route && request.path.startsWith("/api/units/") ? QString::fromUtf8(segment) : QString();

    // Another site's page in the same browser may send requests here, but not make them look
    // like ours: a change or the event stream from any other origin is refused.
    const QByteArray origin = request.header("origin");
    if ((request.method == "POST" || request.path == "/api/events") && request.hasHeader("origin")) {
        // Behind a TLS reverse proxy that passes the Host on, the page's origin is https while
        // the request arrives here plain: the same name, so the same site.
        const QByteArray host = request.header("host").toLower();
        const QByteArray from = origin.toLower();
        if (from != "https://" + host && (request.tls || from != "http://" + host))
            return refuse(request, *exchange, caller, 403,
                          QStringLiteral("refused: the request comes from the page of another site (%1)").arg(QString::fromLatin1(origin)),
                          unitName);
    }
    const bool credentials = request.hasHeader("authorization") || request.hasHeader("cookie");
    if (!(route && route->open) && !caller.known && !credentials && request.method == "GET" && request.path == "/api/session") {
        // Every page asks this before its login: a question, not a refused request, so no
        // audit line for it.
        HttpResponse response = errorResponse(401, QStringLiteral("not authorised: this service needs a token"));
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
        return exchange->respond(response);
    }
    if (!(route && route->open) && !caller.known)
        return refuse(request, *exchange, caller, 401,
                      request.hasHeader("authorization") || request.hasHeader("cookie")
                          ? QStringLiteral("not authorised: unknown token or expired session")
                          : QStringLiteral("not authorised: this service needs a token"),
                      unitName);
    if (!route) {
        HttpResponse response = errorResponse(pathKnown ? 405 : 404, pathKnown ? QStringLiteral("method not allowed here")
                                                                               : QStringLiteral("no such page"));
        return exchange->respond(response);
    }
    if (caller.role < route->role)
        return refuse(request, *exchange, caller, 403,
                      QStringLiteral("refused: the %1 role may not do this (%2 needed)")
                          .arg(qor::control::roleName(caller.role), qor::control::roleName(route->role)),
                      unitName);
    // A browser sends the cookie by itself, whoever's page asks: a change needs the CSRF token
    // only our page has. A bearer token is never added by a browser.
    if (request.method == "POST" && route->op != Op::Login && !caller.bearer) {
        if (!caller.session || !qor::control::sameToken(request.header("x-csrf-token"), caller.session->csrf))
            return refuse(request, *exchange, caller, 403,
                          QStringLiteral("refused: missing or wrong X-CSRF-Token; load the page again"), unitName);
    }

    qor::facility::UnitAccess* unit = unitName.isEmpty() ? nullptr : unitNamed(segment);
    if (!unitName.isEmpty() && !unit)
        return exchange->respond(errorResponse(404, QStringLiteral("no unit named \"%1\" in this service").arg(unitName)));

    switch (route->op) {
    case Op::Session: return session(request, *exchange, caller);
    case Op::Login: return login(request, exchange, caller);
    case Op::Logout: return logout(request, *exchange, caller);
    case Op::Units: {
        QJsonArray states;
        for (const qor::facility::UnitAccess* u : units_) states.append(u->state().toJson(now()));
        return exchange->respond(jsonResponse(200, QJsonDocument(states)));
    }
    case Op::Presets: return exchange->respond(jsonResponse(200, QJsonDocument(qor::facility::presetsJson(unit->presets()))));
    case Op::Chain: return exchange->respond(jsonResponse(200, QJsonDocument(unit->chain())));
    case Op::Recall: return recall(request, exchange, caller, *unit);
    case Op::Backup: return backup(request, *exchange, caller, *unit);
    case Op::Download: return download(*exchange, caller, segment);
    case Op::Log: return logLines(request, *exchange);
    case Op::Events: return events(exchange, caller);
    case Op::Metrics: return exchange->respond(HttpResponse{200, "text/plain; version=0.0.4; charset=utf-8", metrics_.text(now()), {}});
    }
}

void WebApi::session(const HttpRequest& request, HttpExchange& exchange, const Caller& caller)
{
    const WebSession* session = caller.session;
    HttpResponse response;
    // Without a token file the page still needs a session for its CSRF token.
    if (!session && !options_.tokens) {
        session = &sessions_.create({}, Role::Operator, now());
        response.headers.emplace_back("Set-Cookie", cookieHeader(session->id, request.tls));
    }
    const QJsonObject body{
        {QStringLiteral("role"), qor::control::roleName(caller.role)},
        {QStringLiteral("csrf"), session ? QString::fromLatin1(session->csrf) : QString()},
        {QStringLiteral("name"), caller.name},
        {QStringLiteral("authRequired"), options_.tokens != nullptr},
    };
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    exchange.respond(response);
}

void WebApi::login(const HttpRequest& request, std::shared_ptr<HttpExchange> exchange, const Caller& caller)
{
    if (!options_.tokens)
        return exchange->respond(errorResponse(400, QStringLiteral("this service has no token file: no login is needed")));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const qor::control::NamedToken* entry = options_.tokens->find(body.value(QStringLiteral("token")).toString().toUtf8());
    if (!entry) {
        const qint64 wait = loginDelay_.failed(request.peer.toString(), now());
        audit(request, caller, {}, QStringLiteral("refused"), QStringLiteral("login: wrong token (answered after %1 ms)").arg(wait));
        HttpResponse response = errorResponse(401, QStringLiteral("not authorised: wrong token"));
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
        QTimer::singleShot(int(wait), this, [exchange, response] { exchange->respond(response); });
        return;
    }
    loginDelay_.forget(request.peer.toString());
    if (caller.session) sessions_.end(caller.session->id);
    const WebSession& session = sessions_.create(entry->name, entry->role, now());
    Caller who = caller;
    who.name = entry->name;
    who.source = QStringLiteral("web");
    audit(request, who, {}, QStringLiteral("ok"), QStringLiteral("login as %1 (%2)").arg(entry->name, qor::control::roleName(entry->role)));
    HttpResponse response = jsonResponse(200, QJsonDocument(QJsonObject{
                                                  {QStringLiteral("role"), qor::control::roleName(entry->role)},
                                                  {QStringLiteral("csrf"), QString::fromLatin1(session.csrf)},
                                                  {QStringLiteral("name"), entry->name},
                                              }));
    response.headers.emplace_back("Set-Cookie", cookieHeader(session.id, request.tls));
    exchange->respond(response);
}

void WebApi::logout(const HttpRequest& request, HttpExchange& exchange, const Caller& caller)
{
    if (caller.session) {
        streams_.closeOwned(caller.owner);
        sessions_.end(caller.session->id);
    }
    HttpResponse response{204, {}, {}, {}};
    response.headers.emplace_back("Set-Cookie", cookieHeader({}, request.tls, true));
    exchange.respond(response);
}

} // namespace qor::web
