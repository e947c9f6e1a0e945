#pragma once
// What the WebApi's files share: the caller as the checks found it, and the JSON answers.
#include "web/WebApi.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qor::web {

struct WebApi::Caller {
    bool known = false;   // a valid token or session; always without a token file
    qor::control::Role role = qor::control::Role::Viewer;
    QString name;         // the token's name; empty without a token file
    QString source;       // "web" (the page's session cookie) or "api"
    QByteArray owner;     // "session:<id>" or "token:<name>": who may download a backup
    const WebSession* session = nullptr;
    bool bearer = false;
};

inline HttpResponse jsonResponse(int status, const QJsonDocument& body)
{
    return HttpResponse{status, "application/json", body.toJson(QJsonDocument::Compact), {}};
}

inline HttpResponse errorResponse(int status, const QString& why)
{
    return jsonResponse(status, QJsonDocument(QJsonObject{{QStringLiteral("error"), why}}));
}

} // namespace qor::web
