/*
 * Keeps the page's login sessions in a map keyed by a random id, each with its own random CSRF
 * token. create makes room by dropping idle sessions and then the least recently used ones. use
 * refreshes a live session's idle time and drops an expired one.
 */
#include "web/WebSessions.h"

#include <QRandomGenerator>

#include <algorithm>

namespace qor::web {

QByteArray randomId()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    // 32 bytes in base64url without padding give 43 characters.
    return QByteArray(reinterpret_cast<const char*>(words), sizeof(words))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

const WebSession& WebSessions::create(const QString& name, qor::control::Role role, qint64 nowMs)
{
    std::erase_if(sessions_, [&](const auto& entry) { return nowMs - entry.second.lastUsedMs > idleMs_; });
    // With a cap of 256 and 256 live sessions, one is evicted. A cap of zero or less empties the
    // map, and the new session is still added.
    while (!sessions_.empty() && int(sessions_.size()) >= max_) {
        const auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUsedMs < b.second.lastUsedMs;
        });
        sessions_.erase(oldest);
    }
    WebSession session{randomId(), randomId(), name, role, nowMs};
    const QByteArray id = session.id;
    return sessions_.insert_or_assign(id, std::move(session)).first->second;
}

const WebSession* WebSessions::use(const QByteArray& id, qint64 nowMs)
{
    const auto it = sessions_.find(id);
    if (id.isEmpty() || it == sessions_.end()) return nullptr;
    // A session idle for exactly idleMs_ is still live, because the test is strict.
    if (nowMs - it->second.lastUsedMs > idleMs_) {
        sessions_.erase(it);
        return nullptr;
    }
    it->second.lastUsedMs = nowMs;
    return &it->second;
}

void WebSessions::end(const QByteArray& id)
{
    sessions_.erase(id);
}

QByteArray cookieValue(const QByteArray& cookieHeader, const QByteArray& name)
{
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray pair = part.trimmed();
        // Only the first cookie with that name counts. A value may itself contain "=".
        if (pair.startsWith(name + '=')) return pair.mid(name.size() + 1);
    }
    return {};
}

} // namespace qor::web
