/*
 * Scans the guide for img tags with a double-quoted src and checks each reference in turn. Text
 * between matches is copied unchanged, and each src value is swapped for a base64 PNG data URI.
 * The first bad reference stops the work: the result then carries an error naming the line and the
 * reference, with html empty and images counting only those already done. lineOf turns a match's
 * byte offset back into a line number for that message.
 */
#include "tools/mkmanual/Inline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace mkmanual {

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Line number of a byte offset, for messages a writer can act on.
int lineOf(const QByteArray& text, qsizetype offset)
{
    return int(text.left(offset).count('\n')) + 1;
}

}  // namespace

InlineResult inlineImages(const QByteArray& html, const QString& baseDir)
{
    InlineResult r;
    // Only double-quoted src values match; single-quoted or unquoted ones are left as they are.
    // [^>]*? keeps each match inside one tag.
    static const QRegularExpression img(QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*\"([^\"]*)\""),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(html);
    const QDir base(baseDir);
    // The canonical path resolves links and "..", so the containment check below compares real
    // locations.
    const QString root = QFileInfo(baseDir).canonicalFilePath();
    QString out;
    qsizetype done = 0;
    for (auto it = img.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString ref = m.captured(1);
        // capturedStart is a UTF-16 position in text; re-encoding the text before it as UTF-8
        // gives the byte offset into html that lineOf expects.
        const int line = lineOf(html, text.left(m.capturedStart(1)).toUtf8().size());
        auto fail = [&](const QString& why) {
            r.error = QStringLiteral("line %1: image \"%2\" %3").arg(line).arg(ref, why);
            return r;
        };
        // The ':' test turns away URLs such as http: or data: as well as drive-letter paths.
        if (ref.isEmpty() || ref.contains(QStringLiteral(":")) || QDir::isAbsolutePath(ref))
            return fail(QStringLiteral("is not a relative path to a PNG file"));
        const QFileInfo fi(base.filePath(ref));
        if (!fi.isFile())
            return fail(QStringLiteral("does not exist (looked for %1)").arg(fi.absoluteFilePath()));
        // Adding '/' to root refuses references that climb out through ".." or a link, and also a
        // sibling folder whose name merely begins with root's.
        if (!fi.canonicalFilePath().startsWith(root + '/'))
            return fail(QStringLiteral("lies outside %1").arg(root));
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot be read: %1").arg(f.errorString()));
        const QByteArray data = f.readAll();
        // The file is judged by its content, not by its extension.
        if (!data.startsWith(kPngSignature))
            return fail(QStringLiteral("is not a PNG file"));
        // Copies from the end of the previous src value to the start of this one, so only the
        // quoted value changes; the quotes and the rest of the tag stay.
        out += text.mid(done, m.capturedStart(1) - done);
        out += QStringLiteral("data:image/png;base64,") + QString::fromLatin1(data.toBase64());
        done = m.capturedEnd(1);
        ++r.images;
    }
    // The tail after the last match, or the whole text when nothing matched.
    out += text.mid(done);
    r.html = out.toUtf8();
    return r;
}

}  // namespace mkmanual
