// The program carries the page's files as they are in the source tree, each with its type.
#include "web/StaticFiles.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qor::web;

// Each URL path must give status 200, the listed type and the exact bytes of the matching file in
// web/page under QOR_TEST_SOURCE_DIR; "/" maps to index.html.
TEST(PageResource, EveryFileIsEmbeddedWhole)
{
    const struct {
        const char* path;
        const char* file;
        const char* type;
    } files[] = {
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/app.js", "app.js", "text/javascript; charset=utf-8"},
        {"/app.css", "app.css", "text/css; charset=utf-8"},
        {"/favicon.svg", "favicon.svg", "image/svg+xml"},
    };
    const StaticFiles embedded;
    for (const auto& f : files) {
        QFile source(QStringLiteral(QOR_TEST_SOURCE_DIR "/web/page/") + QLatin1String(f.file));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << f.file;
        // get returns no value for an unknown path, so a file left out fails at has_value before
        // its type or body is compared.
        const auto response = embedded.get(f.path);
        ASSERT_TRUE(response.has_value()) << f.path;
        EXPECT_EQ(response->status, 200) << f.path;
        EXPECT_EQ(response->contentType, f.type) << f.path;
        EXPECT_EQ(response->body, source.readAll()) << f.path;
    }
}
