#include "remote/SkinBitmaps.h"

#include "remote/SkinBitmap.h"

#include <QPainter>

namespace qor {

bool SkinBitmaps::load(const QString& baseDir, const QString& resting, const QString& lit,
                       const QString& inactive, SkinBudget* budget)
{
    QString err;
    const QImage r = loadSkinBitmap(baseDir, resting, &err, budget);
    QImage l, i;
    if (!r.isNull())
        l = loadSkinBitmap(baseDir, lit, &err, budget);
    if (!l.isNull() && !inactive.isEmpty())
        i = loadSkinBitmap(baseDir, inactive, &err, budget);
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
    if (resting.isNull() || (!lit.isNull() && lit.size() != resting.size())
        || (!inactive.isNull() && inactive.size() != resting.size())) {
        *this = SkinBitmaps();
        error_ = QStringLiteral("the skin bitmaps differ in size");
        return false;
    }
    resting_ = resting.convertToFormat(QImage::Format_RGB32);
    lit_ = lit.isNull() ? resting_ : lit.convertToFormat(QImage::Format_RGB32);
    inactive_ = inactive.isNull() ? QImage() : inactive.convertToFormat(QImage::Format_RGB32);
    error_.clear();
    return true;
}

const QImage& SkinBitmaps::image(SkinState state) const
{
    switch (state) {
    case SkinState::Lit:
        return lit_;
    case SkinState::Inactive:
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
    if (rect.isEmpty())
        return QImage();
    if (src.rect().contains(rect))
        return src.copy(rect);
    QImage out(rect.size(), QImage::Format_ARGB32_Premultiplied);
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
