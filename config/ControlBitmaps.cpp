#include "config/ControlBitmaps.h"

#include <QGuiApplication>
#include <QString>

static void initControlResources()
{
    // The resources live in a static library: register them explicitly.
    static const bool done = [] {
        Q_INIT_RESOURCE(controls);
        return true;
    }();
    (void)done;
}

namespace qor::config {

QPixmap controlBitmap(const char* name)
{
    const qreal ratio =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
    return controlBitmap(name, ratio);
}

QPixmap controlBitmap(const char* name, qreal ratio)
{
    initControlResources();
    const QString base = QStringLiteral(":/config/") + QString::fromLatin1(name);
    QPixmap one(base + QStringLiteral(".png"));
    if (ratio <= 1.0 || one.isNull())
        return one;
    QPixmap two(base + QStringLiteral("@2x.png"));
    // The controls cut frames at twice their 1x coordinates: a picture of any
    // other size would show the wrong pixels, so the 1x one is kept then.
    if (two.isNull() || two.size() != one.size() * 2)
        return one;
    two.setDevicePixelRatio(2.0);
    return two;
}

QSize bitmapSize(const QPixmap& bitmap)
{
    return bitmap.deviceIndependentSize().toSize();
}

QRectF bitmapRect(const QPixmap& bitmap, const QRect& rect)
{
    const qreal dpr = bitmap.devicePixelRatio();
    return QRectF(rect.x() * dpr, rect.y() * dpr, rect.width() * dpr, rect.height() * dpr);
}

}  // namespace qor::config
