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

} // namespace qor
