// The custom controls' bitmaps from the program's resources.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace qor::config {

// "BM_POTI", "LINKS", "RECHTS", "BM_SLOT", "BM_SLIDER", "BM_LEVELHOR", for the
// screens the application runs on: on a high-density screen (device pixel
// ratio above 1) the picture drawn at twice the pixels, NAME@2x.png, with
// device pixel ratio 2, so it keeps its 1x size in window coordinates.
QPixmap controlBitmap(const char* name);
// The same for an explicit device pixel ratio.
QPixmap controlBitmap(const char* name, qreal ratio);

// The size of bitmap in window coordinates (its 1x size).
QSize bitmapSize(const QPixmap& bitmap);
// rect, in a bitmap's 1x coordinates, as a source rectangle of bitmap (whose
// own pixels are twice as many at 2x), for QPainter::drawPixmap.
QRectF bitmapRect(const QPixmap& bitmap, const QRect& rect);

}  // namespace qor::config
