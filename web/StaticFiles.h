#pragma once
// The page's own files, served as they are from the program's resources (":/web/"): the
// page works offline and loads nothing from elsewhere.
#include "web/HttpExchange.h"

#include <QString>

#include <optional>

namespace qor::web {

class StaticFiles {
public:
    explicit StaticFiles(const QString& folder = QStringLiteral(":/web"));
    // The file for a GET of `path` ("/", "/app.js", "/app.css", "/favicon.svg"); nothing for
    // any other path; 404 when the program was built without it.
    std::optional<HttpResponse> get(const QByteArray& path) const;

private:
    QString folder_;
};

} // namespace qor::web
