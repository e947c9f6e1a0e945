#pragma once
// The page's sessions: a random id in an HttpOnly cookie, a CSRF token the page sends with
// every change, the name and role of the token that logged in (or none: the anonymous
// session of a service without a token file). Idle sessions expire; past the cap the one
// used longest ago ends.
#include "control/TokenTable.h"

#include <QByteArray>
#include <QString>

#include <map>

namespace qor::web {

struct WebSession {
    QByteArray id;
    QByteArray csrf;
    QString name;  // the token's name; empty for an anonymous session
    qor::control::Role role = qor::control::Role::Viewer;
    qint64 lastUsedMs = 0;
};

// 32 random bytes from the system's generator, base64url without padding.
QByteArray randomId();

class WebSessions {
public:
    WebSessions(int maxSessions, qint64 idleMs) : max_(maxSessions), idleMs_(idleMs) {}
    const WebSession& create(const QString& name, qor::control::Role role, qint64 nowMs);
    // The live session of that id, its idle time begun anew; null when none.
    const WebSession* use(const QByteArray& id, qint64 nowMs);
    void end(const QByteArray& id);
    int count() const { return int(sessions_.size()); }

private:
    int max_;
    qint64 idleMs_;
    std::map<QByteArray, WebSession> sessions_;
};

// The value of the cookie `name` in the request's Cookie header; empty when absent.
QByteArray cookieValue(const QByteArray& cookieHeader, const QByteArray& name);

} // namespace qor::web
