#include "remote/SkinBitmap.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

namespace qor {

namespace {

quint32 u32(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
        | quint32(uchar(b[at + 3])) << 24;
}
quint16 u16(const QByteArray& b, int at) { return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8); }

// Checks the file and info headers before the image reader sees the file:
// sane size, and for uncompressed files all pixel rows present (the reader
// would quietly fill a truncated file with black).
QString checkHeader(const QByteArray& head, qint64 fileSize)
{
    if (head.size() < 26 || !head.startsWith("BM"))
        return QStringLiteral("not a Windows bitmap");
    const quint32 offBits = u32(head, 10);
    const quint32 infoSize = u32(head, 14);
    qint64 w, h;
    int bits;
    quint32 compression = 0;
    if (infoSize == 12) {
        w = u16(head, 18);
        h = qint16(u16(head, 20));
        bits = u16(head, 24);
    } else if (infoSize >= 40 && head.size() >= 34) {
        w = qint32(u32(head, 18));
        h = qint32(u32(head, 22));
        bits = u16(head, 28);
        compression = u32(head, 30);
    } else {
        return QStringLiteral("unknown bitmap header");
    }
    h = h < 0 ? -h : h;
    if (w <= 0 || h <= 0 || w > MaxSkinBitmapSide || h > MaxSkinBitmapSide)
        return QStringLiteral("bad bitmap size");
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed && bits > 0 && bits <= 32) {
        const qint64 stride = ((w * bits + 31) / 32) * 4;
        if (qint64(offBits) + stride * h > fileSize)
            return QStringLiteral("bitmap file is truncated");
    }
    return QString();
}

} // namespace

QImage loadSkinBitmap(const QString& baseDir, const QString& file, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(file, why);
        return QImage();
    };
    if (file.trimmed().isEmpty() || file.trimmed() == QLatin1String("-"))
        return fail(QStringLiteral("no bitmap named"));
    const QString path = QDir(baseDir).absoluteFilePath(file.trimmed());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    // Only Windows bitmaps count, whatever the name ends with ("blue.b").
    if (const QString why = checkHeader(f.peek(64), f.size()); !why.isEmpty())
        return fail(why);
    QImageReader reader(&f, "bmp");
    QImage img = reader.read();
    if (img.isNull())
        return fail(reader.errorString());
    // Skins are opaque: a 32-bit file's fourth byte is often left 0 by paint
    // programs and must not make the picture transparent.
    return img.convertToFormat(QImage::Format_RGB32);
}

} // namespace qor
