#pragma once
// The asking side of the local control socket, for qorctl: one request, one answer.
//
// The answer is trusted only from a program of this user: the socket file must be a socket
// of this user (not a link, not a file) and the program at its other end must run as this
// user. An answer is one line of at most MaxAnswerBytes, or of the request's own limit
// (maxAnswerBytes: the preset list, a backup's document).
#include <QByteArray>
#include <QString>

#include <functional>

namespace qor::control {

constexpr int MaxAnswerBytes = 4096;

struct Asked {
    bool served = false;   // a program answered on that path, or something stands there that is not trusted
    QByteArray answer;     // its answer line, without the line end ("OK 12 News", "ERR busy ...")
    QString error;         // served, but no answer came or it is not trusted
};

// Sends `line` to the program serving the socket at `path` and waits up to `timeoutMs` for
// its answer. Not served when nothing listens there. Lines before the answer (a backup's
// "PROGRESS n") go to `interim`, each capped as an answer.
Asked askLocal(const QString& path, const QByteArray& line, int timeoutMs,
               const std::function<void(const QByteArray&)>& interim = {});

} // namespace qor::control
