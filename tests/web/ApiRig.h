/*
 * Builds a WebApi over two fake units, a token table of four named tokens and an audit log in a
 * temporary folder, and offers helpers for the tests. Each send hands one request to the API with
 * a fresh FakeExchange and returns that exchange, so the test can read status, headers and body.
 * Members are declared so that dir exists before log uses its path. api, declared last, is
 * destroyed first, before the token table, log and units whose addresses it was given.
 */
#pragma once
// The API with two recording units, four named tokens (two engineers, an operator, a
// viewer) and an audit log in a folder of its own.
#include "WebFakes.h"

#include "control/AuditLog.h"
#include "control/TokenTable.h"
#include "web/WebApi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace webtest {

using qor::control::AuditLog;
using qor::control::Role;
using qor::control::TokenTable;
using qor::web::HttpRequest;
using qor::web::WebApi;
using qor::web::WebApiOptions;

inline QByteArray bearer(const QByteArray& token) { return "Bearer " + token; }

inline const QByteArray kAlice = "6b1f0c2d9e8a7b6c5d4e3f2a1b0c9d8e";   // engineer
inline const QByteArray kBob = "5a0e1f2a3b4c5d6e7f8091a2b3c4d5e6";     // engineer
inline const QByteArray kStudio = "91aa3e4f5a6b7c8d9e0f1a2b3c4d5e6f";  // operator
inline const QByteArray kLobby = "0c7d52e1f0a9b8c7d6e5f4a3b2c1d0e9";   // viewer
inline const QByteArray kOwnOrigin = "http://127.0.0.1:8080";

struct Rig {
    QTemporaryDir dir;
    TokenTable tokens;
    AuditLog log{dir.path()};
    FakeUnit unit{"studio1"};
    FakeUnit other{"studio2"};
    std::unique_ptr<WebApi> api;

    explicit Rig(bool withTokens = true, WebApiOptions options = {})
    {
        // The names and roles match the constants above; a test picks a token to act in that role.
        tokens.tokens = {{"desk-alice", Role::Engineer, kAlice},
                         {"desk-bob", Role::Engineer, kBob},
                         {"studio-pc", Role::Operator, kStudio},
                         {"lobby", Role::Viewer, kLobby}};
        // With withTokens false the API gets no token table, for tests of a server without a token
        // file.
        options.tokens = withTokens ? &tokens : nullptr;
        options.log = &log;
        // Only the default page folder is replaced, with a "page" path inside the temporary
        // folder. An explicitly chosen folder is kept.
        if (options.pageFolder == ":/web") options.pageFolder = dir.filePath("page");
        api = std::make_unique<WebApi>(std::vector<qor::facility::UnitAccess*>{&unit, &other}, options);
    }
    std::shared_ptr<FakeExchange> send(const HttpRequest& r)
    {
        auto exchange = std::make_shared<FakeExchange>();
        api->handle(r, exchange);
        return exchange;
    }
    // A request with `token` as its bearer.
    std::shared_ptr<FakeExchange> send(const QByteArray& method, const QByteArray& target, const QByteArray& token)
    {
        return send(request(method, target, {{"authorization", bearer(token)}}));
    }
    struct Session {
        QByteArray cookie;  // "qor_session=..."
        QByteArray csrf;
    };
    // A login with `token`, or without a token file the page's anonymous session.
    Session session(const QByteArray& token = {})
    {
        // Without a token, GET /api/session yields the anonymous session; with one, POST
        // /api/login sends it as a JSON body.
        auto answer = token.isEmpty() ? send(request("GET", "/api/session"))
                                      : send(request("POST", "/api/login", {{"content-type", "application/json"}},
                                                     R"({"token":")" + token + R"("})"));
        const QByteArray cookie = answer->header("set-cookie");
        // The cookie is cut at its first ';' to keep only the name=value pair for later requests.
        // The CSRF value comes from the body's "csrf" field and is empty if the field is missing.
        return {cookie.left(cookie.indexOf(';')), QJsonDocument::fromJson(answer->body()).object().value("csrf").toString().toLatin1()};
    }
    QJsonObject lastAudit() const
    {
        const auto lines = log.tail(1);
        // tail(1) returns the log's last line; an empty log gives an empty object.
        return lines.empty() ? QJsonObject() : QJsonDocument::fromJson(lines.front()).object();
    }
};

} // namespace webtest
