// A small Windows BMP writer for tests: writes the depths and header kinds
// paint programs produce, independent of the reader under test.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <vector>

namespace bmptest {

enum class Kind {
    Pal1,       // 1-bit palette
    Pal4,       // 4-bit palette
    Pal8,       // 8-bit palette
    Rgb555,     // 16-bit, BI_RGB (5-5-5)
    Rgb565,     // 16-bit, BI_BITFIELDS (5-6-5)
    Rgb24,      // 24-bit
    Rgb32,      // 32-bit BI_RGB, fourth byte 0
    Rgb32V5,    // 32-bit BI_BITFIELDS with a V5 header and an alpha mask, alpha 0
    Rgb24TopDown,
    Pal8Os2,    // 8-bit palette, old 12-byte core header
    Rle8,       // 8-bit palette, run-length encoded
    Rle4,       // 4-bit palette, run-length encoded
};

// Appends the low 16 bits of v least significant byte first, the byte order of every multi-byte
// BMP field; 0x1234 goes out as 0x34, 0x12.
inline void put16(QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
// Same little-endian order for 32 bits: 2835 (0x00000B13) goes out as 13 0B 00 00.
inline void put32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Encodes img; palette kinds take their colours from the image's first
// distinct colours (the caller keeps the count within the depth).
inline QByteArray encode(const QImage& src, Kind kind)
{
    // Converting to RGB32 makes pixel() give the same opaque 0xFFrrggbb form whatever the source
    // format was.
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // 24 stays for the kinds the switch leaves to default: Rgb24 and Rgb24TopDown.
    int bits = 24;
    std::vector<QRgb> palette;
    switch (kind) {
    case Kind::Pal1: bits = 1; break;
    case Kind::Pal4: case Kind::Rle4: bits = 4; break;
    case Kind::Pal8: case Kind::Pal8Os2: case Kind::Rle8: bits = 8; break;
    case Kind::Rgb555: case Kind::Rgb565: bits = 16; break;
    case Kind::Rgb32: case Kind::Rgb32V5: bits = 32; break;
    default: break;
    }
    const bool paletted = bits <= 8;
    // Looks a colour up by linear search and appends it if unseen, so palette order is the order
    // of first appearance. Alpha is forced to 0xFF, so colours that differ only in alpha share an
    // entry. Nothing bounds the palette size.
    auto indexOf = [&](QRgb c) {
        c |= 0xFF000000;
        for (size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == c)
                return int(i);
        palette.push_back(c);
        return int(palette.size() - 1);
    };
    // This first pass fills the palette in top-to-bottom scan order before any index is written,
    // so indices do not depend on the bottom-up order in which rows are stored.
    if (paletted)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                indexOf(img.pixel(x, y));
    // Row length in bytes, rounded up to a multiple of 4. For example, w=5 at 4 bits is 20 bits,
    // giving (20+31)/32=1 word, or 4 bytes; w=3 at 24 bits is 72 bits, giving 3 words, or 12
    // bytes.
    const int stride = ((w * bits + 31) / 32) * 4;
    // The buffer is zero-filled, so 1- and 4-bit packing can OR into it and the padding at each
    // row's end stays zero.
    QByteArray pixels(stride * h, '\0');
    const bool topDown = kind == Kind::Rgb24TopDown;
    for (int y = 0; y < h; ++y) {
        // BMP rows are stored bottom-up unless the height is negative, so image row y lands in
        // stored row h-1-y. Only Rgb24TopDown keeps y.
        const int row = topDown ? y : h - 1 - y;
        uchar* d = reinterpret_cast<uchar*>(pixels.data()) + row * stride;
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            if (paletted) {
                const int i = indexOf(c);
                if (bits == 8)
                    d[x] = uchar(i);
                else if (bits == 4)
                    d[x / 2] |= uchar(i << ((x % 2) ? 0 : 4));
                else
                    d[x / 8] |= uchar(i << (7 - x % 8));
            } else if (bits == 16) {
                // For 565, r=255, g=128, b=0 gives (31<<11)|(32<<5)|0 = 0xFC00. The 555 form drops
                // one green bit and leaves bit 15 clear.
                const int v = kind == Kind::Rgb565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                                   : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                d[2 * x] = uchar(v & 0xFF);
                d[2 * x + 1] = uchar(v >> 8);
            } else if (bits == 24) {
                // Colour bytes are stored in blue, green, red order.
                d[3 * x] = uchar(b);
                d[3 * x + 1] = uchar(g);
                d[3 * x + 2] = uchar(r);
            } else {
                d[4 * x] = uchar(b);
                d[4 * x + 1] = uchar(g);
                d[4 * x + 2] = uchar(r);
                // The fourth byte is written as 0 for Rgb32V5 too, which is why its alpha mask
                // reads as alpha 0.
                d[4 * x + 3] = 0;
            }
        }
    }
    // For RLE kinds the raw rows built above are thrown away and replaced by the encoded stream.
    const bool rle = kind == Kind::Rle8 || kind == Kind::Rle4;
    if (rle) {
        // Runs of equal pixels, each row closed by 0,0 and the bitmap by 0,1.
        QByteArray enc;
        // Rows are encoded bottom row first, which matches bottom-up storage.
        for (int y = h - 1; y >= 0; --y) {
            int x = 0;
            while (x < w) {
                const int i = indexOf(img.pixel(x, y));
                int n = 1;
                // A run stops at 255 because its count is a single byte: a 300-pixel row of one
                // colour becomes runs of 255 and 45. Absolute mode is never used.
                while (x + n < w && n < 255 && indexOf(img.pixel(x + n, y)) == i)
                    ++n;
                // For RLE4 the index fills both nibbles, so the alternating nibbles of a run all
                // give one colour; index 3 becomes 0x33.
                enc.append(char(n)).append(char(bits == 8 ? i : (i << 4) | i));
                x += n;
            }
            // The end-of-bitmap marker 0,1 replaces the end-of-line marker after row 0, the last
            // row written.
            enc.append('\0').append(y == 0 ? '\1' : '\0');
        }
        pixels = enc;
    }
    QByteArray header;
    const bool os2 = kind == Kind::Pal8Os2;
    const bool v5 = kind == Kind::Rgb32V5;
    const bool bitfields = kind == Kind::Rgb565 || v5;
    // The info header is 12 bytes for the OS/2 core header, 124 for V5 and 40 for the plain info
    // header.
    const int infoSize = os2 ? 12 : v5 ? 124 : 40;
    // The palette always has 2^bits entries, even when the image has fewer colours.
    const int paletteEntries = paletted ? (1 << bits) : 0;
    const int paletteBytes = paletteEntries * (os2 ? 3 : 4);
    // A separate 12-byte mask block is written only for Rgb565; the V5 header carries its masks
    // inside itself.
    const int masksBytes = (bitfields && !v5) ? 12 : 0;
    // Pal8 gives 14+40+0+1024 = 1078; Pal8Os2 gives 14+12+0+768 = 794.
    const int offset = 14 + infoSize + masksBytes + paletteBytes;
    header.append("BM");
    put32(header, quint32(offset + pixels.size()));
    put32(header, 0);
    put32(header, quint32(offset));
    put32(header, quint32(infoSize));
    if (os2) {
        put16(header, w);
        put16(header, h);
        put16(header, 1);
        put16(header, bits);
    } else {
        put32(header, quint32(w));
        // A negative height, stored in two's complement, marks top-down rows.
        put32(header, quint32(topDown ? -h : h));
        put16(header, 1);
        put16(header, bits);
        // Compression: 3 is BI_BITFIELDS, 1 is RLE8, 2 is RLE4, 0 is uncompressed.
        put32(header, bitfields ? 3 : kind == Kind::Rle8 ? 1 : kind == Kind::Rle4 ? 2 : 0);
        put32(header, quint32(pixels.size()));
        // 2835 pixels per metre on each axis is about 72 dots per inch.
        put32(header, 2835);
        put32(header, 2835);
        put32(header, quint32(paletted ? paletteEntries : 0));
        put32(header, 0);
        if (v5) {
            // V5 fields after the first 40 bytes: red, green, blue and alpha masks, then the
            // colour-space tag.
            put32(header, 0x00FF0000);
            put32(header, 0x0000FF00);
            put32(header, 0x000000FF);
            put32(header, 0xFF000000);
            put32(header, 0x73524742); // 'sRGB'
            // The remaining 64 bytes are zero-filled so the header reaches its 124 bytes.
            header.append(QByteArray(124 - 40 - 20, '\0'));
        }
    }
    if (masksBytes) {
        put32(header, 0xF800);
        put32(header, 0x07E0);
        put32(header, 0x001F);
    }
    for (int i = 0; i < paletteEntries; ++i) {
        // Entries beyond the colours found are written as black.
        const QRgb c = i < int(palette.size()) ? palette[size_t(i)] : 0;
        header.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        if (!os2)
            header.append('\0');
    }
    return header + pixels;
}

} // namespace bmptest
