/*
 * Checks how skin pictures are read from disk and cut up for the windows, and how main and editor
 * skin settings are read. Each test builds a picture in memory, encodes it with bmptest::encode as
 * one kind of BMP, writes it into a QTemporaryDir and loads it back through qor::loadSkinBitmap,
 * qor::loadSkinPicture or SkinBitmaps::load. A good load must match pixel for pixel; a refused one
 * must return a null image together with a non-empty error. A SkinBudget passed along records four
 * bytes per decoded pixel, and a refused picture leaves it as it was. An @2x companion, named by
 * doubleDensityName, is taken only above ratio 1, only when it is exactly twice the window size
 * and decodes whole.
 */
#include "BmpWriter.h"

#include "remote/EditorSkin.h"
#include "remote/MainSkin.h"
#include "remote/SkinBitmap.h"
#include "remote/SkinBitmaps.h"
#include "remote/SkinBudget.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

using bmptest::Kind;
using qor::SkinBitmaps;
using qor::SkinState;

namespace {

// Colours whose components are multiples of 8, so 16-bit files hold them exactly.
QImage testPicture(int colours)
{
    // Each pixel's colour index i runs through 0..colours-1, so a palette of that many entries
    // holds the whole picture; e.g. colours 16, x 1, y 1 gives i 10 and qRgb(144, 128, 88).
    QImage img(13, 7, QImage::Format_RGB32); // odd width: rows need padding
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int i = (x * 7 + y * 3) % colours;
            img.setPixel(x, y, qRgb((i * 40) % 256 & ~7, (i * 88 + 16) % 256 & ~7, (255 - i * 16) & ~7));
        }
    return img;
}

// ASSERT_TRUE leaves only this helper on failure; the calling test goes on and then fails on the
// missing or empty file.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// colours is kept within what the kind can hold: 2 for 1-bit, 16 for the 4-bit kinds, and more for
// the rest.
struct DepthCase {
    Kind kind;
    const char* name;
    int colours;
};

class BmpDepth : public ::testing::TestWithParam<DepthCase> {};

// Alpha is forced opaque on both sides before comparing, so a kind that stores no alpha or stores
// alpha 0 still has to match in red, green and blue only.
TEST_P(BmpDepth, LoadsPixelExact)
{
    const DepthCase& c = GetParam();
    QTemporaryDir dir;
    const QImage picture = testPicture(c.colours);
    write(dir.filePath("skin.bmp"), bmptest::encode(picture, c.kind));
    QString error;
    const QImage loaded = qor::loadSkinBitmap(dir.path(), "skin.bmp", &error);
    ASSERT_FALSE(loaded.isNull()) << c.name << ": " << error.toStdString();
    ASSERT_EQ(loaded.size(), picture.size()) << c.name;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(loaded.pixel(x, y) | 0xFF000000, picture.pixel(x, y) | 0xFF000000)
                << c.name << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(PaintProgramFiles, BmpDepth,
                         ::testing::Values(DepthCase{Kind::Pal1, "1-bit", 2}, DepthCase{Kind::Pal4, "4-bit", 16},
                                           DepthCase{Kind::Pal8, "8-bit", 91},
                                           DepthCase{Kind::Pal8Os2, "8-bit core header", 50},
                                           DepthCase{Kind::Rle8, "8-bit RLE", 91}, DepthCase{Kind::Rle4, "4-bit RLE", 16},
                                           DepthCase{Kind::Rgb555, "16-bit 555", 91},
                                           DepthCase{Kind::Rgb565, "16-bit 565", 91},
                                           DepthCase{Kind::Rgb24, "24-bit", 91},
                                           DepthCase{Kind::Rgb24TopDown, "24-bit top-down", 91},
                                           DepthCase{Kind::Rgb32, "32-bit", 91},
                                           DepthCase{Kind::Rgb32V5, "32-bit V5 alpha 0", 91}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                             // Test names may hold only letters, digits and underscores, so "8-bit
                             // core header" becomes "8_bit_core_header".
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(SkinBitmapLoad, BrokenFilesAreReported)
{
    // Each file below is damaged in a different way; every one must give a null image and a
    // non-empty error, never a partly black picture.
    QTemporaryDir dir;
    const QByteArray good = bmptest::encode(testPicture(5), Kind::Rgb24);
    write(dir.filePath("truncated.bmp"), good.left(good.size() / 2));
    write(dir.filePath("empty.bmp"), QByteArray());
    write(dir.filePath("text.bmp"), "BM this is not a bitmap");
    {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        // A valid PNG saved under a .bmp name counts as broken, so the loader does not accept
        // other formats by their content.
        testPicture(5).save(&buf, "PNG");
        write(dir.filePath("png.bmp"), png);
    }
    {
        // A header that claims 100000 x 100000 pixels.
        QByteArray huge = good;
        // Bytes 18 and 22 hold the BMP width and height fields, little-endian; the pixel data
        // stays as short as in the good file.
        huge[18] = char(0xA0); huge[19] = char(0x86); huge[20] = 0x01; huge[21] = 0;
        huge[22] = char(0xA0); huge[23] = char(0x86); huge[24] = 0x01; huge[25] = 0;
        write(dir.filePath("huge.bmp"), huge);
    }
    // The name "-" and the empty name are refused with an error just like missing or damaged
    // files.
    for (const char* name : {"-", "", "missing.bmp", "truncated.bmp", "empty.bmp", "text.bmp", "png.bmp", "huge.bmp"}) {
        QString error;
        EXPECT_TRUE(qor::loadSkinBitmap(dir.path(), name, &error).isNull()) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

// Writes v low byte first, as BMP header fields are stored; e.g. 0x01020304 at 10 gives the bytes
// 04 03 02 01.
void patch32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Run-length files: whole ones load, damaged ones (which the image reader
// would fill with black) are refused.
TEST(SkinBitmapLoad, RunLengthStreams)
{
    const QImage picture = testPicture(16);  // 13 x 7
    const QByteArray rle8 = bmptest::encode(picture, Kind::Rle8);
    const QByteArray rle4 = bmptest::encode(picture, Kind::Rle4);
    // Reads the low 16 bits of the pixel-data offset at byte 10, which is enough for these small
    // files.
    auto offsetOf = [](const QByteArray& b) { return int(uchar(b[10]) | uchar(b[11]) << 8); };
    const int offset = offsetOf(rle8);
    const QByteArray header = rle8.left(offset);
    // Copies of the 8-bit file whose pixel-data offset points elsewhere, so the header lies about
    // where the stream starts.
    auto movedTo = [&](quint32 at) {
        QByteArray b = rle8;
        patch32(b, 10, at);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"8-bit whole", rle8, true},
        {"4-bit whole", rle4, true},
        // Every row drawn, only the closing mark missing.
        {"8-bit without end mark", rle8.chopped(2), true},
        {"4-bit without end mark", rle4.chopped(2), true},
        // Three literal pixels (padded), a move to the last row, the end mark.
        {"literal pixels and a move", header + QByteArray("\0\3\1\2\3\0\0\2\2\6\0\1", 12), true},
        {"8-bit cut in the last row", rle8.chopped(4), false},
        {"8-bit cut in half", rle8.left(offset + (rle8.size() - offset) / 2), false},
        {"4-bit cut in half", rle4.left(offsetOf(rle4) + (rle4.size() - offsetOf(rle4)) / 2), false},
        {"literal pixels cut short", header + QByteArray("\0\5\1\2\3", 5), false},
        {"move cut short", header + QByteArray("\0\2\1", 3), false},
        {"pixel offset at the end", movedTo(quint32(rle8.size())), false},
        {"pixel offset past the end", movedTo(quint32(rle8.size() + 1000)), false},
    };
    QTemporaryDir dir;
    // A good load must leave error empty and a refusal must fill it, so both checks compare
    // against the same flag.
    for (const auto& c : cases) {
        write(dir.filePath("skin.bmp"), c.bytes);
        QString error;
        const QImage img = qor::loadSkinBitmap(dir.path(), "skin.bmp", &error);
        EXPECT_EQ(!img.isNull(), c.loads) << c.name << ": " << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.loads) << c.name;
    }
}

// A header claiming 8191 x 8192 pixels over a stream that ends at once: a
// few bytes on disk, 256 MB decoded.
QByteArray hugeRunLengthFile()
{
    // One pixel is encoded, then the width and height fields are patched: 8191 x 8192 x 4 bytes is
    // about 256 MB once decoded.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(qRgb(1, 2, 3));
    QByteArray b = bmptest::encode(one, Kind::Rle8);
    patch32(b, 18, 8191);
    patch32(b, 22, 8192);
    return b;
}

TEST(SkinBitmapLoad, PicturesAreTakenFromTheBudgetBeforeDecoding)
{
    QTemporaryDir dir;
    write(dir.filePath("a.bmp"), bmptest::encode(testPicture(5), Kind::Rgb24));
    write(dir.filePath("huge.bmp"), hugeRunLengthFile());
    // 13 x 7 pixels at four bytes each: 364 bytes for one decoded test picture.
    const qint64 picture = 13 * 7 * 4;

    // A budget of 728 bytes fits exactly two pictures; the third load is refused with "exceed" and
    // takes nothing, so used stays at 728.
    qor::SkinBudget budget(2 * picture);
    EXPECT_FALSE(qor::loadSkinBitmap(dir.path(), "a.bmp", nullptr, &budget).isNull());
    EXPECT_FALSE(qor::loadSkinBitmap(dir.path(), "a.bmp", nullptr, &budget).isNull());
    EXPECT_EQ(budget.used(), 2 * picture);
    QString error;
    EXPECT_TRUE(qor::loadSkinBitmap(dir.path(), "a.bmp", &error, &budget).isNull());
    EXPECT_TRUE(error.contains("exceed")) << error.toStdString();
    EXPECT_EQ(budget.used(), 2 * picture);

    // Alone it would fit a whole skin's budget; after the pictures of other
    // windows it does not, and it is refused without being decoded.
    qor::SkinBudget skin;
    // The budget is mostly spent before the huge file is tried; used staying at 16 << 20 shows the
    // refused file took nothing from it.
    ASSERT_TRUE(skin.take(16 << 20));
    EXPECT_TRUE(qor::loadSkinBitmap(dir.path(), "huge.bmp", &error, &skin).isNull());
    EXPECT_EQ(skin.used(), 16 << 20);
}

// A file whose name does not end in .bmp still loads, so the loader does not choose by suffix.
TEST(SkinBitmapLoad, NameWithoutBmpSuffix)
{
    QTemporaryDir dir;
    write(dir.filePath("blue.b"), bmptest::encode(testPicture(5), Kind::Pal8));
    EXPECT_FALSE(qor::loadSkinBitmap(dir.path(), "blue.b").isNull());
}

// @2x goes before the last dot of the file part only; dots in folder names are passed over, a name
// with only a leading dot gets @2x at its end, surrounding spaces are dropped, and backslashes
// count as folder separators.
TEST(SkinBitmapLoad, DoubleDensityNames)
{
    const struct {
        const char* file;
        const char* twice;
    } cases[] = {
        {"main0.bmp", "main0@2x.bmp"},        {"blue.b", "blue@2x.b"},
        {"pot", "pot@2x"},                    {" Main0.BMP ", "Main0@2x.BMP"},
        {"art/a.b.bmp", "art/a.b@2x.bmp"},    {"art.v2/pot", "art.v2/pot@2x"},
        {"..\\art.v2\\pot", "..\\art.v2\\pot@2x"}, {".hidden", ".hidden@2x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qor::doubleDensityName(c.file), c.twice) << c.file;
}

// A 1x picture of 13 x 7 and, beside it, what a skin may hold as its @2x file.
struct DensityCase {
    const char* name;
    QSize size;         // of the @2x file; empty: none
    Kind kind;
    // E.g. keep 1 leaves a single byte, which is no bitmap at all, and keep 200 cuts a 26 x 14
    // picture partway through its pixels.
    int keep;           // bytes of the encoded file kept (0: all); a cut file is damaged
    bool twiceIsGood;   // taken on a screen of ratio above 1
};

void PrintTo(const DensityCase& c, std::ostream* os) { *os << c.name; }

// Two clearly different colours show which of the two files was taken; their components are
// multiples of 8.
const QRgb OneColour = qRgb(16, 32, 48), TwiceColour = qRgb(200, 104, 8);

QImage flat(QSize size, QRgb colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

class SkinPictureDensity : public ::testing::TestWithParam<DensityCase> {};

TEST_P(SkinPictureDensity, TwiceTheSizeIsTakenAboveRatioOneAnythingElseIgnored)
{
    const DensityCase& c = GetParam();
    QTemporaryDir dir;
    write(dir.filePath("skin.bmp"), bmptest::encode(flat({13, 7}, OneColour), Kind::Rgb24));
    if (!c.size.isEmpty()) {
        const QByteArray twice = bmptest::encode(flat(c.size, TwiceColour), c.kind);
        write(dir.filePath("skin@2x.bmp"), c.keep ? twice.left(c.keep) : twice);
    }
    // Ratio 1 never takes the companion; 1.5 takes it just as 2.0 does, so any ratio above 1 looks
    // for a picture of exactly twice the size.
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        qor::SkinBudget budget;
        QString error, ignored;
        const QImage img = qor::loadSkinPicture(dir.path(), "skin.bmp", ratio, &error, &budget, &ignored);
        ASSERT_FALSE(img.isNull()) << error.toStdString();
        const bool twice = c.twiceIsGood && ratio > 1.0;
        // Whatever was taken, the picture covers the same window area.
        EXPECT_EQ(img.deviceIndependentSize().toSize(), QSize(13, 7)) << ratio;
        EXPECT_EQ(img.devicePixelRatio(), twice ? 2.0 : 1.0) << ratio;
        EXPECT_EQ(img.size(), twice ? QSize(26, 14) : QSize(13, 7)) << ratio;
        EXPECT_EQ(img.pixel(0, 0), twice ? TwiceColour : OneColour) << ratio;
        // The budget holds what is kept: the larger picture alone once it is taken.
        EXPECT_EQ(budget.used(), twice ? 26 * 14 * 4 : 13 * 7 * 4) << ratio;
        // A reason for ignoring the companion is given only when one exists, is unusable and the
        // ratio asked for it; at ratio 1 nothing is reported.
        const bool toldWhy = !c.size.isEmpty() && !c.twiceIsGood && ratio > 1.0;
        EXPECT_EQ(!ignored.isEmpty(), toldWhy) << ratio << ": " << ignored.toStdString();
    }
}

// The unusable companions are one column short, the same size, three times the size, a single
// byte, and cut short; each falls back to the 1x picture.
INSTANTIATE_TEST_SUITE_P(Companions, SkinPictureDensity,
                         ::testing::Values(DensityCase{"none", {}, Kind::Rgb24, 0, false},
                                           DensityCase{"twice", {26, 14}, Kind::Rgb24, 0, true},
                                           DensityCase{"twiceRunLength", {26, 14}, Kind::Rle8, 0, true},
                                           DensityCase{"oneColumnShort", {25, 14}, Kind::Rgb24, 0, false},
                                           DensityCase{"sameSize", {13, 7}, Kind::Rgb24, 0, false},
                                           DensityCase{"threeTimes", {39, 21}, Kind::Rgb24, 0, false},
                                           DensityCase{"notABitmap", {26, 14}, Kind::Rgb24, 1, false},
                                           DensityCase{"truncated", {26, 14}, Kind::Rgb24, 200, false}),
                         [](const ::testing::TestParamInfo<DensityCase>& i) { return std::string(i.param.name); });

// A good @2x file does not rescue a missing or cut 1x file, and "-" stays an error even at ratio
// 2.
TEST(SkinBitmapLoad, TheOneTimesPictureDecidesWhetherTheSkinIsBroken)
{
    QTemporaryDir dir;
    write(dir.filePath("skin@2x.bmp"), bmptest::encode(flat({26, 14}, TwiceColour), Kind::Rgb24));
    write(dir.filePath("cut.bmp"), bmptest::encode(flat({13, 7}, OneColour), Kind::Rgb24).left(80));
    write(dir.filePath("cut@2x.bmp"), bmptest::encode(flat({26, 14}, TwiceColour), Kind::Rgb24));
    for (const char* name : {"skin.bmp", "cut.bmp", "-"}) {
        QString error;
        EXPECT_TRUE(qor::loadSkinPicture(dir.path(), name, 2.0, &error).isNull()) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST(SkinBitmapLoad, ATwiceSizePictureThatDoesNotFitTheBudgetLeavesTheOneTimesPicture)
{
    QTemporaryDir dir;
    write(dir.filePath("skin.bmp"), bmptest::encode(flat({13, 7}, OneColour), Kind::Rgb24));
    write(dir.filePath("skin@2x.bmp"), bmptest::encode(flat({26, 14}, TwiceColour), Kind::Rgb24));
    // 364 + 1456 = 1820 bytes are needed while both are held, one more than this budget allows.
    qor::SkinBudget budget(13 * 7 * 4 + 26 * 14 * 4 - 1);  // both at once do not fit
    QString ignored;
    const QImage img = qor::loadSkinPicture(dir.path(), "skin.bmp", 2.0, nullptr, &budget, &ignored);
    // The 1x picture is kept, only its 364 bytes stay in use, and the reason for dropping the
    // companion mentions "exceed".
    EXPECT_EQ(img.pixel(0, 0), OneColour);
    EXPECT_EQ(budget.used(), 13 * 7 * 4);
    EXPECT_TRUE(ignored.contains("exceed")) << ignored.toStdString();
}

class SkinBitmapsTest : public ::testing::Test {
protected:
    QImage solid(QSize size, QRgb colour)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        return img;
    }
};

// partImage copies the rectangle out of the picture of the state asked for, so pixel 0,0 of the
// part is window pixel 5,6.
TEST_F(SkinBitmapsTest, ControlsGetThePartUnderTheirRectangle)
{
    QImage resting = solid({40, 20}, qRgb(10, 10, 10));
    resting.setPixel(5, 6, qRgb(200, 0, 0));
    QImage lit = solid({40, 20}, qRgb(0, 200, 0));
    lit.setPixel(5, 6, qRgb(0, 0, 200));
    SkinBitmaps skin;
    // The third picture given to set is the one returned for SkinState::Inactive.
    ASSERT_TRUE(skin.set(resting, lit, solid({40, 20}, qRgb(1, 2, 3))));
    EXPECT_EQ(skin.size(), QSize(40, 20));
    const QImage r = skin.partImage(SkinState::Resting, QRect(5, 6, 3, 2));
    EXPECT_EQ(r.size(), QSize(3, 2));
    EXPECT_EQ(r.pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(r.pixel(1, 0), qRgb(10, 10, 10));
    EXPECT_EQ(skin.partImage(SkinState::Lit, QRect(5, 6, 3, 2)).pixel(0, 0), qRgb(0, 0, 200));
    EXPECT_EQ(skin.partImage(SkinState::Inactive, QRect(0, 0, 1, 1)).pixel(0, 0), qRgb(1, 2, 3));
}

// A part reaching past the picture's edge is still the requested size: pixels inside stay opaque,
// pixels beyond are transparent.
TEST_F(SkinBitmapsTest, PartOutsideTheBitmapIsTransparent)
{
    SkinBitmaps skin;
    // set accepts two pictures without an inactive one.
    ASSERT_TRUE(skin.set(solid({10, 10}, qRgb(9, 9, 9)), solid({10, 10}, qRgb(9, 9, 9))));
    // Pixel 0,0 of this part is picture pixel 8,8, inside; pixel 3,3 is 11,11, beyond a 10 x 10
    // picture.
    const QImage p = skin.partImage(SkinState::Resting, QRect(8, 8, 4, 4));
    EXPECT_EQ(qAlpha(p.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(p.pixel(3, 3)), 0);
}

// Pictures of different BMP kinds combine well; a missing file, an explicit "-" as third name or a
// picture one column narrower fails the load.
TEST_F(SkinBitmapsTest, LoadFailsOnMissingOrMismatchedBitmaps)
{
    QTemporaryDir dir;
    write(dir.filePath("a0.bmp"), bmptest::encode(solid({30, 20}, qRgb(1, 1, 1)), Kind::Rgb24));
    write(dir.filePath("a1.bmp"), bmptest::encode(solid({30, 20}, qRgb(2, 2, 2)), Kind::Pal8));
    write(dir.filePath("small.bmp"), bmptest::encode(solid({29, 20}, qRgb(2, 2, 2)), Kind::Rgb24));
    SkinBitmaps skin;
    EXPECT_TRUE(skin.load(dir.path(), "a0.bmp", "a1.bmp"));
    EXPECT_FALSE(skin.load(dir.path(), "a0.bmp", "missing.bmp"));
    // A failed load leaves the skin invalid, and its error names the file that could not be read.
    EXPECT_FALSE(skin.isValid());
    EXPECT_TRUE(skin.errorString().contains("missing.bmp"));
    EXPECT_FALSE(skin.load(dir.path(), "a0.bmp", "a1.bmp", "-"));
    EXPECT_FALSE(skin.load(dir.path(), "a0.bmp", "small.bmp"));
}

// A 2x picture: every part is cut at twice its window coordinates and keeps
// all its pixels; the window keeps the 1x size.
TEST_F(SkinBitmapsTest, PartsOfATwiceSizePictureAreCutAtTwiceTheCoordinates)
{
    QImage resting = solid({80, 40}, qRgb(10, 10, 10));
    resting.setPixel(10, 12, qRgb(200, 0, 0));  // window point 5,6
    resting.setPixel(11, 13, qRgb(0, 0, 200));
    resting.setDevicePixelRatio(2.0);
    QImage lit = solid({40, 20}, qRgb(0, 200, 0));  // a 1x lit picture beside it
    SkinBitmaps skin;
    ASSERT_TRUE(skin.set(resting, lit));
    EXPECT_EQ(skin.size(), QSize(40, 20));

    // The window rectangle 5,6,3,2 is cut from the 2x picture at 10,12,6,4, so the part keeps
    // ratio 2 and every pixel of that area.
    const QImage r = skin.partImage(SkinState::Resting, QRect(5, 6, 3, 2));
    EXPECT_EQ(r.size(), QSize(6, 4));
    EXPECT_EQ(r.devicePixelRatio(), 2.0);
    EXPECT_EQ(r.pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(r.pixel(1, 1), qRgb(0, 0, 200));
    EXPECT_EQ(r.pixel(2, 0), qRgb(10, 10, 10));
    const QImage l = skin.partImage(SkinState::Lit, QRect(5, 6, 3, 2));
    EXPECT_EQ(l.size(), QSize(3, 2));
    EXPECT_EQ(l.pixel(0, 0), qRgb(0, 200, 0));

    // Past the picture's edge: transparent there, at the picture's density.
    const QImage edge = skin.partImage(SkinState::Resting, QRect(38, 18, 4, 4));
    EXPECT_EQ(edge.size(), QSize(8, 8));
    EXPECT_EQ(qAlpha(edge.pixel(3, 3)), 255);
    EXPECT_EQ(qAlpha(edge.pixel(4, 4)), 0);

    // Sizes are compared in window coordinates.
    QImage wrong = solid({80, 40}, qRgb(1, 1, 1));  // 1x: twice the window
    EXPECT_FALSE(skin.set(resting, wrong));
}

TEST_F(SkinBitmapsTest, LoadTakesTheTwiceSizePicturesAboveRatioOne)
{
    QTemporaryDir dir;
    write(dir.filePath("a0.bmp"), bmptest::encode(solid({30, 20}, qRgb(1, 1, 1)), Kind::Rgb24));
    write(dir.filePath("a0@2x.bmp"), bmptest::encode(solid({60, 40}, qRgb(3, 3, 3)), Kind::Rgb24));
    write(dir.filePath("a1.bmp"), bmptest::encode(solid({30, 20}, qRgb(2, 2, 2)), Kind::Pal8));
    // 61 x 40 is not exactly twice 30 x 20, so this companion is dropped and the lit picture stays
    // 1x.
    write(dir.filePath("a1@2x.bmp"), bmptest::encode(solid({61, 40}, qRgb(4, 4, 4)), Kind::Rgb24));  // ignored
    SkinBitmaps skin;
    qor::SkinBudget budget;
    ASSERT_TRUE(skin.load(dir.path(), "a0.bmp", "a1.bmp", QString(), &budget, 2.0));
    EXPECT_EQ(skin.size(), QSize(30, 20));
    EXPECT_EQ(skin.image(SkinState::Resting).devicePixelRatio(), 2.0);
    EXPECT_EQ(skin.image(SkinState::Lit).devicePixelRatio(), 1.0);
    // 60 * 40 * 4 for the taken 2x resting picture plus 30 * 20 * 4 for the 1x lit one; the 1x
    // resting picture is no longer counted.
    EXPECT_EQ(budget.used(), (60 * 40 + 30 * 20) * 4);
    // At ratio 1 with no budget the plain 1x pictures are loaded again.
    ASSERT_TRUE(skin.load(dir.path(), "a0.bmp", "a1.bmp", QString(), nullptr, 1.0));
    EXPECT_EQ(skin.image(SkinState::Resting).pixel(0, 0), qRgb(1, 1, 1));
}

// A skin written by hand on Windows: CRLF, keys in other letter cases.
TEST(MainSkinRead, ForeignFileAndDefaults)
{
    QTemporaryDir dir;
    // Section and key names match whatever their letter case, CRLF line ends are read, and "$2"
    // reads as 2; keys left out take the values checked below.
    write(dir.filePath("qor.ini"),
          "[tlqform]\r\nVERSION=1.5\r\nBmp_Unselect=Main0.BMP\r\nPot_Move_Velocity=$2\r\nXY=1,2,3,4\r\n"
          "[scrollbar]\r\nYMAXMIN=100,300\r\n[preset19]\r\nxY=5,6,7,8\r\n[bluehand]\r\nX=90\r\n");
    const qor::ProfileFile ini(dir.filePath("qor.ini"));
    qor::SkinReader reader(ini);
    const qor::MainSkin s = qor::readMainSkin(reader);
    EXPECT_FLOAT_EQ(s.version, 1.5f);
    EXPECT_EQ(s.bmpUnselect, "Main0.BMP");
    EXPECT_EQ(s.bmpSelect, "-");
    EXPECT_EQ(s.potBmp, "pot.bmp");
    EXPECT_EQ(s.potMoveVelocity, 2);
    // XY under [tlqform] fills inactiveCover, and YMAXMIN under [scrollbar] fills the elevator's
    // top and bottom.
    EXPECT_EQ(s.inactiveCover, (qor::SkinRect{1, 2, 3, 4}));
    EXPECT_EQ(s.elevatorTop, 100);
    EXPECT_EQ(s.elevatorBottom, 300);
    EXPECT_EQ(s.preset[19], (qor::SkinRect{5, 6, 7, 8}));
    EXPECT_EQ(s.preset[0], (qor::SkinRect{10, 10, 100, 100}));
    EXPECT_EQ(s.blueHandX, 90);
    EXPECT_EQ(s.blueHandBmp, "blue.b");
    EXPECT_EQ(s.waitbar, (qor::SkinRect{15, 42, 780, 51}));
    EXPECT_EQ(s.pasteArmed, (qor::SkinPoint{741, 71}));
    EXPECT_EQ(s.presetFont, "System");
    EXPECT_EQ(s.nameEditFontSize, 9);
}

TEST(EditorSkinRead, DefaultsAndOrder)
{
    // The file does not exist, so every editor skin below is made of defaults only.
    const qor::ProfileFile ini("/nonexistent/qor.ini");
    struct Case {
        const char* section;
        const char* unselect;
        int pots, displays;
        const char* firstKey;
    } cases[] = {
        {"AGCForm", "agc0.bmp", 4, 4, "close_position"},   {"CompForm", "comp0.bmp", 5, 3, "close_position"},
        {"DeesForm", "dees0.bmp", 3, 2, "close_position"}, {"DelayForm", "delay0.bmp", 1, 1, "close_position"},
        {"EQForm", "eq0.bmp", 3, 3, "mask_1"},             {"ExpanderForm", "exp0.bmp", 5, 3, "close_position"},
        {"InputForm", "in0.bmp", 2, 2, "close_position"},  {"ReverbForm", "reverb0.bmp", 4, 3, "close_position"},
        {"SubForm", "sub0.bmp", 1, 1, "close_position"},   {"LimForm", "lim0.bmp", 2, 2, "close_position"},
    };
    // The table must list every editor definition, one row each, for the count to agree.
    ASSERT_EQ(qor::editorSkinDefs().size(), std::size(cases));
    for (const auto& c : cases) {
        const qor::EditorSkinDef* def = qor::editorSkinDef(c.section);
        ASSERT_NE(def, nullptr) << c.section;
        qor::SkinReader reader(ini);
        const qor::EditorSkin s = qor::readEditorSkin(reader, *def);
        EXPECT_EQ(s.bmpUnselect, c.unselect) << c.section;
        EXPECT_EQ(s.potCount(), c.pots) << c.section;
        EXPECT_EQ(s.displayCount(), c.displays) << c.section;
        // The control list keeps its defined order; the EQ editor starts with mask_1, all others
        // with close_position.
        EXPECT_EQ(s.controls.front().key, c.firstKey) << c.section;
        EXPECT_EQ(s.font, "Arial");
        EXPECT_EQ(s.fontSize, 8);
        EXPECT_EQ(s.rect("close_position"), (qor::SkinRect{276, 7, 293, 24})) << c.section;
    }
    qor::SkinReader reader(ini);
    // editorSkinDef finds a definition whatever the letter case of the section name.
    const qor::EditorSkin eq = qor::readEditorSkin(reader, *qor::editorSkinDef("eqform"));
    EXPECT_EQ(eq.rect("mask_2"), (qor::SkinRect{121, 13, 132, 26}));
    EXPECT_EQ(eq.point("pot2_position"), (qor::SkinPoint{171, 96}));
    EXPECT_EQ(eq.find("onoff_position")->rect, (qor::SkinRect{20, 12, 48, 37}));
    // The input editor defines no on/off control, so find returns nullptr for that key.
    EXPECT_EQ(qor::readEditorSkin(reader, *qor::editorSkinDef("InputForm")).find("onoff_position"), nullptr);
}

} // namespace
