#include "remote/SkinBitmap.h"

#include "remote/SkinBudget.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <algorithm>
#include <utility>

namespace qor {

namespace {

quint32 u32(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
        | quint32(uchar(b[at + 3])) << 24;
}
quint16 u16(const QByteArray& b, int at) { return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8); }

constexpr quint32 BiRle8 = 1;
constexpr quint32 BiRle4 = 2;

struct BmpHeader {
    quint32 offBits = 0;
    qint64 width = 0, height = 0;  // height without the top-down sign
    int bits = 0;
    quint32 compression = 0;

    bool runLength() const
    {
        return (compression == BiRle8 && bits == 8) || (compression == BiRle4 && bits == 4);
    }
};

// Checks the file and info headers before the image reader sees the file:
// sane size, pixel data inside the file, and for uncompressed files all pixel
// rows present (the reader would quietly fill a truncated file with black).
QString checkHeader(const QByteArray& head, qint64 fileSize, BmpHeader* out)
{
    if (head.size() < 26 || !head.startsWith("BM"))
        return QStringLiteral("not a Windows bitmap");
    BmpHeader h;
    h.offBits = u32(head, 10);
    const quint32 infoSize = u32(head, 14);
    if (infoSize == 12) {
        h.width = u16(head, 18);
        h.height = qint16(u16(head, 20));
        h.bits = u16(head, 24);
    } else if (infoSize >= 40 && head.size() >= 34) {
        h.width = qint32(u32(head, 18));
        h.height = qint32(u32(head, 22));
        h.bits = u16(head, 28);
        h.compression = u32(head, 30);
    } else {
        return QStringLiteral("unknown bitmap header");
    }
    h.height = h.height < 0 ? -h.height : h.height;
    if (h.width <= 0 || h.height <= 0 || h.width > MaxSkinBitmapSide || h.height > MaxSkinBitmapSide)
        return QStringLiteral("bad bitmap size");
    if (qint64(h.offBits) >= fileSize)
        return QStringLiteral("pixel data lies past the end of the file");
    const bool uncompressed = h.compression == 0 || h.compression == 3 || h.compression == 6;
    if (uncompressed && h.bits > 0 && h.bits <= 32) {
        const qint64 stride = ((h.width * h.bits + 31) / 32) * 4;
        if (qint64(h.offBits) + stride * h.height > fileSize)
            return QStringLiteral("bitmap file is truncated");
    }
    *out = h;
    return QString();
}

// Reads a device in blocks, byte by byte.
class ByteSource {
public:
    explicit ByteSource(QIODevice& d) : d_(d) {}
    bool next(uchar& c)
    {
        if (pos_ == buf_.size()) {
            buf_ = d_.read(1 << 16);
            pos_ = 0;
            if (buf_.isEmpty())
                return false;
        }
        c = uchar(buf_[pos_++]);
        return true;
    }
    bool skip(qint64 n)
    {
        for (uchar c; n > 0; --n)
            if (!next(c))
                return false;
        return true;
    }

private:
    QIODevice& d_;
    QByteArray buf_;
    qsizetype pos_ = 0;
};

// Walks a run-length pixel stream from where it starts: it is whole when it
// reaches its end-of-bitmap mark, or when the file ends only after every row
// is drawn. The image reader would stop at a cut and leave the rest black.
bool runLengthComplete(QIODevice& f, const BmpHeader& h)
{
    if (!f.seek(h.offBits))
        return false;
    ByteSource src(f);
    qint64 row = 0, x = 0;
    auto allDrawn = [&] { return row >= h.height || (row == h.height - 1 && x >= h.width); };
    for (;;) {
        uchar count, value;
        if (!src.next(count) || !src.next(value))
            return allDrawn();
        if (count > 0) {
            x += count;
            continue;
        }
        switch (value) {
        case 0:  // end of row
            ++row;
            x = 0;
            break;
        case 1:  // end of bitmap
            return true;
        case 2: {  // move right and up
            uchar dx, dy;
            if (!src.next(dx) || !src.next(dy))
                return allDrawn();
            x += dx;
            row += dy;
            break;
        }
        default: {  // literal pixels, padded to whole 16-bit words
            qint64 bytes = h.bits == 8 ? value : (value + 1) / 2;
            bytes += bytes & 1;
            if (!src.skip(bytes))
                return false;
            x += value;
            break;
        }
        }
    }
}

// Opens path and checks it before the image reader sees it; on success the
// file is open at its start. Returns the reason it is not a sound bitmap.
QString openChecked(QFile& f, BmpHeader* header)
{
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    // Only Windows bitmaps count, whatever the name ends with ("blue.b").
    if (const QString why = checkHeader(f.peek(64), f.size(), header); !why.isEmpty())
        return why;
    if (header->runLength() && !runLengthComplete(f, *header))
        return QStringLiteral("run-length data is cut short");
    if (!f.seek(0))
        return f.errorString();
    return QString();
}

QImage decode(QFile& f, QString* why)
{
    QImageReader reader(&f, "bmp");
    QImage img = reader.read();
    if (img.isNull()) {
        *why = reader.errorString();
        return img;
    }
    // Skins are opaque: a 32-bit file's fourth byte is often left 0 by paint
    // programs and must not make the picture transparent.
    return std::move(img).convertToFormat(QImage::Format_RGB32);
}

QString budgetMessage(const SkinBudget& budget)
{
    return QStringLiteral("the skin's pictures together exceed %1 MB").arg(budget.limit() >> 20);
}

} // namespace

QImage loadSkinBitmap(const QString& baseDir, const QString& file, QString* error, SkinBudget* budget)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(file, why);
        return QImage();
    };
    if (file.trimmed().isEmpty() || file.trimmed() == QLatin1String("-"))
        return fail(QStringLiteral("no bitmap named"));
    QFile f(QDir(baseDir).absoluteFilePath(file.trimmed()));
    BmpHeader header;
    if (const QString why = openChecked(f, &header); !why.isEmpty())
        return fail(why);
    // Charged before decoding, so a refused picture never takes its memory.
    if (budget && !budget->take(decodedPictureBytes(header.width, header.height)))
        return fail(budgetMessage(*budget));
    QString why;
    QImage img = decode(f, &why);
    if (img.isNull())
        return fail(why);
    return img;
}

QString doubleDensityName(const QString& file)
{
    const QString name = file.trimmed();
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)  // no suffix (a leading dot is part of the name)
        return name + QStringLiteral("@2x");
    return name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

QImage loadSkinPicture(const QString& baseDir, const QString& file, qreal ratio, QString* error,
                       SkinBudget* budget, QString* ignored)
{
    if (ignored)
        ignored->clear();
    // The 1x file is the skin: it must load at every ratio, so a skin that is
    // broken on one screen is broken on all of them.
    QImage one = loadSkinBitmap(baseDir, file, error, budget);
    if (one.isNull() || ratio <= 1.0)
        return one;
    QFile f(QDir(baseDir).absoluteFilePath(doubleDensityName(file)));
    if (!f.exists())
        return one;  // a skin without 2x pictures looks as it always did
    auto ignore = [&](const QString& why) {
        if (ignored)
            *ignored = QStringLiteral("%1: %2").arg(doubleDensityName(file), why);
        return one;
    };
    BmpHeader header;
    if (const QString why = openChecked(f, &header); !why.isEmpty())
        return ignore(why);
    // Controls are cut from the 2x picture at twice their 1x coordinates: a
    // picture of any other size would put every control's pixels in the wrong
    // place, so it is not used (the 1x picture is right, if soft).
    if (header.width != 2 * qint64(one.width()) || header.height != 2 * qint64(one.height()))
        return ignore(QStringLiteral("%1 x %2 is not twice %3 x %4")
                          .arg(header.width).arg(header.height).arg(one.width()).arg(one.height()));
    // The larger picture is charged while the 1x one is still held; the 1x
    // one is given back once the 2x one has taken its place.
    const qint64 bytes = decodedPictureBytes(header.width, header.height);
    if (budget && !budget->take(bytes))
        return ignore(budgetMessage(*budget));
    QString why;
    QImage two = decode(f, &why);
    if (two.isNull()) {
        if (budget)
            budget->give(bytes);
        return ignore(why);
    }
    if (budget)
        budget->give(decodedPictureBytes(one.width(), one.height()));
    two.setDevicePixelRatio(2.0);
    return two;
}

qreal skinPixelRatio()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
}

} // namespace qor
