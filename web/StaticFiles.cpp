#include "web/StaticFiles.h"

#include <QFile>

namespace qor::web {

StaticFiles::StaticFiles(const QString& folder) : folder_(folder) {}

std::optional<HttpResponse> StaticFiles::get(const QByteArray& path) const
{
    struct File {
        const char* path;
        const char* name;
        const char* type;
    };
    static const File files[] = {
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/index.html", "index.html", "text/html; charset=utf-8"},
        {"/app.js", "app.js", "text/javascript; charset=utf-8"},
        {"/app.css", "app.css", "text/css; charset=utf-8"},
        {"/favicon.svg", "favicon.svg", "image/svg+xml"},
    };
    for (const File& file : files) {
        if (path != file.path) continue;
        QFile f(folder_ + QLatin1Char('/') + QLatin1String(file.name));
        if (!f.open(QIODevice::ReadOnly))
            return HttpResponse{404, "application/json", R"({"error":"this program was built without the page"})", {}};
        return HttpResponse{200, file.type, f.readAll(), {}};
    }
    return std::nullopt;
}

} // namespace qor::web
