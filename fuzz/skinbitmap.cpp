// Arbitrary bytes as a skin bitmap file: the loader must not crash, and whatever
// it accepts is a sane, opaque 32-bit image within the size limit.
#include "remote/SkinBitmap.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// Kept visible, so the pixel reads are not optimised away.
uint32_t skinBitmapPixelSum = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = new QTemporaryDir;
    if (!dir->isValid()) std::abort();
    {
        QFile f(dir->filePath("skin.bmp"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        if (f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) std::abort();
    }
    QString error;
    const QImage image = qor::loadSkinBitmap(dir->path(), "skin.bmp", &error);
    if (image.isNull()) {
        if (error.isEmpty()) std::abort(); // a refusal always says why
        return 0;
    }
    if (image.width() <= 0 || image.height() <= 0 || image.width() > qor::MaxSkinBitmapSide
        || image.height() > qor::MaxSkinBitmapSide)
        std::abort();
    if (image.hasAlphaChannel()) std::abort();
    // Touch every pixel, so a buffer shorter than the image claims is caught.
    uint32_t sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) sum += line[x];
    }
    skinBitmapPixelSum = sum;
    return 0;
}
