#pragma once
// The asking side of the local control socket, for qorctl: one request, one answer.
//
// The answer is trusted only from a program of this user: the socket file must be a socket
// of this user (not a link, not a file) and the program at its other end must run as this
// user. An answer is one line of at most MaxAnswerBytes.
#include <QByteArray>
#include <QString>

namespace qor::control {

constexpr int MaxAnswerBytes = 4096;

struct Asked {
    bool served = false;   // a program answered on that path, or something stands there that is not trusted
    QByteArray answer;     // its answer line, without the line end ("OK 12 News", "ERR busy ...")
    QString error;         // served, but no answer came or it is not trusted
};

// Sends `line` to the program serving the socket at `path` and waits up to `timeoutMs` for
// its answer. Not served when nothing listens there.
Asked askLocal(const QString& path, const QByteArray& line, int timeoutMs);

} // namespace qor::control
