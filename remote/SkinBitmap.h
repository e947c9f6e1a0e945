// Loading one bitmap file of a skin. Skins are made with paint programs, so
// every Windows BMP they write must load: 1, 4 and 8-bit palette files,
// 16-bit (5-5-5 or 5-6-5), 24 and 32-bit, bottom-up or top-down, with the
// old or the newer info headers. Anything else (a missing file, another image
// format under a .bmp name, a truncated file) is a broken skin.
#pragma once

#include <QImage>
#include <QString>

namespace qor {

// The message a skinned window shows (caption "Error") when its skin fails.
inline constexpr const char* BrokenSkinMessage =
    "QOR.INI file does not exist or damaged,\nQOR resource files deleted or damaged!";

// Largest side accepted; a larger header is taken as a damaged file rather
// than an allocation of gigabytes.
inline constexpr int MaxSkinBitmapSide = 8192;

// Loads file (relative names against baseDir; "-" and empty names fail) as an
// opaque 32-bit image. On failure returns a null image and, when error is
// given, a short reason.
QImage loadSkinBitmap(const QString& baseDir, const QString& file, QString* error = nullptr);

} // namespace qor
