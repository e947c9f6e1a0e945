/*
 * Holds the resting, lit and inactive pictures of one skinned window and cuts control-sized parts
 * out of them. load() reads each file through loadSkinPicture and passes the results to set(),
 * which checks that their sizes match in window coordinates and converts them to RGB32. A null lit
 * image falls back to the resting one when it is stored; a missing inactive image falls back only
 * when image() is asked for it. Parts are asked for in window coordinates and cut at the picture's
 * device pixel ratio.
 */
#include "remote/SkinBitmaps.h"

#include "remote/SkinBitmap.h"

#include <QPainter>

namespace qor {

namespace {

QSize windowSize(const QImage& img)
{
    return img.deviceIndependentSize().toSize();
}

// rect in window coordinates as pixels of a picture of device pixel ratio dpr.
QRect pixelRect(const QRect& rect, qreal dpr)
{
    return QRect(qRound(rect.x() * dpr), qRound(rect.y() * dpr), qRound(rect.width() * dpr),
                 qRound(rect.height() * dpr));
}

} // namespace

bool SkinBitmaps::load(const QString& baseDir, const QString& resting, const QString& lit,
                       const QString& inactive, SkinBudget* budget, qreal ratio)
{
    QString err;
    // Each later picture is tried only once the earlier one loaded, so err holds the message of
    // the first file that failed.
    const QImage r = loadSkinPicture(baseDir, resting, ratio, &err, budget);
    QImage l, i;
    if (!r.isNull())
        l = loadSkinPicture(baseDir, lit, ratio, &err, budget);
    if (!l.isNull() && !inactive.isEmpty())
        i = loadSkinPicture(baseDir, inactive, ratio, &err, budget);
    if (r.isNull() || l.isNull() || (!inactive.isEmpty() && i.isNull())) {
        *this = SkinBitmaps();
        error_ = err;
        return false;
    }
    return set(r, l, i);
}

bool SkinBitmaps::set(const QImage& resting, const QImage& lit, const QImage& inactive)
{
    // A lit bitmap of another size would light controls with the wrong pixels.
    if (resting.isNull() || (!lit.isNull() && windowSize(lit) != windowSize(resting))
        || (!inactive.isNull() && windowSize(inactive) != windowSize(resting))) {
        *this = SkinBitmaps();
        error_ = QStringLiteral("the skin bitmaps differ in size");
        return false;
    }
    resting_ = resting.convertToFormat(QImage::Format_RGB32);
    // With no lit picture the lit state shows the resting one, so lit_ is never null after a
    // successful set().
    lit_ = lit.isNull() ? resting_ : lit.convertToFormat(QImage::Format_RGB32);
    inactive_ = inactive.isNull() ? QImage() : inactive.convertToFormat(QImage::Format_RGB32);
    error_.clear();
    return true;
}

QSize SkinBitmaps::size() const
{
    return windowSize(resting_);
}

const QImage& SkinBitmaps::image(SkinState state) const
{
    switch (state) {
    case SkinState::Lit:
        return lit_;
    case SkinState::Inactive:
        // A window without an inactive picture shows its resting one when inactive.
        return inactive_.isNull() ? resting_ : inactive_;
    case SkinState::Resting:
        break;
    }
    return resting_;
}

QPixmap SkinBitmaps::pixmap(SkinState state) const
{
    return QPixmap::fromImage(image(state));
}

QImage SkinBitmaps::partImage(SkinState state, const QRect& rect) const
{
    const QImage& src = image(state);
    // An empty rectangle gives a null image, whatever the state.
    if (rect.isEmpty())
        return QImage();
    const qreal dpr = src.devicePixelRatio();
    // Wholly inside: a plain copy; at ratio 2 the rectangle 10,10 of 20 x 8 becomes the pixels
    // 20,20 of 40 x 16.
    if (QRect(QPoint(0, 0), windowSize(src)).contains(rect)) {
        QImage part = src.copy(pixelRect(rect, dpr));
        part.setDevicePixelRatio(dpr);
        return part;
    }
    // Partly outside: a transparent canvas of the rectangle's size gets the source drawn shifted
    // by the rectangle's corner, so only the overlap is filled.
    QImage out(pixelRect(QRect(QPoint(0, 0), rect.size()), dpr).size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(-rect.topLeft(), src);
    p.end();
    return out;
}

QPixmap SkinBitmaps::part(SkinState state, const QRect& rect) const
{
    return QPixmap::fromImage(partImage(state, rect));
}

QPixmap SkinBitmaps::partFrom(SkinState state, QPoint source, QSize size) const
{
    return part(state, QRect(source, size));
}

} // namespace qor
