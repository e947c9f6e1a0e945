// mkmanual GUIDE.html OUTDIR: writes the user guide, pictures inlined, as the two
// manuals the programs open ("VADu_ruvuzo.zed" for the remote panel,
// "vadu_ruvuzo.zed" for the configuration program). Any bad picture reference
// stops the build with a message naming it; an existing manual is only ever
// replaced by a complete new one.
#include "tools/mkmanual/Inline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

int failWith(const QString& text)
{
    std::fprintf(stderr, "mkmanual: %s\n", qPrintable(text));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return failWith(QStringLiteral("usage: mkmanual GUIDE.html OUTDIR"));
    const QString guide = args[1];
    QFile in(guide);
    if (!in.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("%1: %2").arg(guide, in.errorString()));
    const mkmanual::InlineResult r =
        mkmanual::inlineImages(in.readAll(), QFileInfo(guide).absolutePath());
    if (!r.error.isEmpty())
        return failWith(guide + ": " + r.error);

    const QDir outDir(args[2]);
    if (!outDir.mkpath(QStringLiteral(".")))
        return failWith(QStringLiteral("cannot create %1").arg(outDir.path()));
    for (const char* name : {"VADu_ruvuzo.zed", "vadu_ruvuzo.zed"}) {
        QSaveFile out(outDir.filePath(QString::fromLatin1(name)));
        if (!out.open(QIODevice::WriteOnly) || out.write(r.html) != r.html.size() || !out.commit())
            return failWith(QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()));
    }
    std::printf("mkmanual: %d pictures, %lld bytes\n", r.images, static_cast<long long>(r.html.size()));
    return 0;
}
