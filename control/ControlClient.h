#pragma once
// The asking side of the local control socket, for qorctl: one request, one answer.
#include <QByteArray>
#include <QString>

#include <optional>

namespace qor::control {

struct Asked {
    bool served = false;   // a program answered on that name
    QByteArray answer;     // its answer line, without the line end ("OK 12 News", "ERR busy ...")
    QString error;         // served, but no answer came
};

// Sends `line` to the program serving `name` and waits up to `timeoutMs` for its answer.
// Not served when nothing listens there.
Asked askLocal(const QString& name, const QByteArray& line, int timeoutMs);

} // namespace qor::control
