// Loading one bitmap file of a skin. Skins are made with paint programs, so
// every Windows BMP they write must load: 1, 4 and 8-bit palette files,
// 16-bit (5-5-5 or 5-6-5), 24 and 32-bit, bottom-up or top-down, with the
// old or the newer info headers, uncompressed or run-length encoded. Anything
// else (a missing file, another image format under a .bmp name, a truncated
// file or run-length stream, pixel data past the file's end) is a broken skin.
#pragma once

#include <QImage>
#include <QString>

namespace qor {

class SkinBudget;

// The message a skinned window shows (caption "Error") when its skin fails.
inline constexpr const char* BrokenSkinMessage =
    "QOR.INI file does not exist or damaged,\nQOR resource files deleted or damaged!";

// Largest side accepted; a larger header is taken as a damaged file rather
// than an allocation of gigabytes.
inline constexpr int MaxSkinBitmapSide = 8192;

// Loads file (relative names against baseDir; "-" and empty names fail) as an
// opaque 32-bit image. On failure returns a null image and, when error is
// given, a short reason. With a budget, the decoded picture is taken from it
// before decoding, and a picture that does not fit fails.
QImage loadSkinBitmap(const QString& baseDir, const QString& file, QString* error = nullptr,
                      SkinBudget* budget = nullptr);

// The name of a bitmap's companion drawn for high-density screens, at twice
// the pixels: "main0.bmp" -> "main0@2x.bmp", "blue.b" -> "blue@2x.b".
QString doubleDensityName(const QString& file);

// Loads file for a screen of device pixel ratio ratio. Above 1, the @2x
// companion is taken when it exists, is a sound bitmap and is exactly twice
// the size of file; the picture then has device pixel ratio 2, so its size in
// window coordinates (deviceIndependentSize) stays the 1x size and every
// rectangle of the skin file keeps meaning the same place. Otherwise, and
// always at ratio 1, it is loadSkinBitmap(): file itself must be sound in any
// case, and its failures are the skin's. With a budget, only the picture
// decoded is charged (the larger one when the @2x is taken).
QImage loadSkinPicture(const QString& baseDir, const QString& file, qreal ratio, QString* error = nullptr,
                       SkinBudget* budget = nullptr, QString* ignored = nullptr);

// The device pixel ratio skins are loaded for: the highest of the screens the
// application runs on (1 without a GUI application).
qreal skinPixelRatio();

} // namespace qor
