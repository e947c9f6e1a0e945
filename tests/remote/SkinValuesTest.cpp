#include "remote/SkinValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>

using qor::SkinPoint;
using qor::SkinRect;

TEST(SkinRectParse, Table)
{
    const SkinRect def{57, 19, 96, 49};
    struct Case {
        const char* text;
        SkinRect expected;
    } cases[] = {
        {"1,2,3,4", {1, 2, 3, 4}},
        {" 1, 2, 3, 4", {1, 2, 3, 4}},       // blanks before numbers are fine
        {"-5,+6,7,8 trailing", {-5, 6, 7, 8}},
        {"1,2", {1, 2, 96, 49}},             // missing numbers keep the default
        {"1,2,x,4", {1, 2, 96, 49}},         // scanning stops at the first failure
        {"1 ,2,3,4", {1, 19, 96, 49}},       // a blank before a comma stops it too
        {"", {57, 19, 96, 49}},
        {"abc", {57, 19, 96, 49}},
        {"1;2;3;4", {1, 19, 96, 49}},
        {"99999999999,2,3,4", {57, 19, 96, 49}}, // out of range is no number
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinRect::parse(c.text, def), c.expected) << c.text;
}

TEST(SkinRectParse, CornersAreInclusive)
{
    const SkinRect r = SkinRect::parse("57,19,96,49", "0,0,0,0");
    EXPECT_EQ(r.width(), 40);
    EXPECT_EQ(r.height(), 31);
    EXPECT_EQ(r.toQRect(), QRect(57, 19, 40, 31));
    EXPECT_EQ(SkinRect::parse("bad", "10,10,100,100").toQRect(), QRect(10, 10, 91, 91));
}

TEST(SkinRectCut, ToTheWindow)
{
    const QSize window(800, 400);
    const SkinRect empty{0, 0, -1, -1};
    struct Case {
        SkinRect rect;
        SkinRect expected;
    } cases[] = {
        {{10, 20, 59, 79}, {10, 20, 59, 79}},          // inside: as written
        {{0, 0, 799, 399}, {0, 0, 799, 399}},          // the whole window
        {{0, 0, 8000, 8000}, {0, 0, 799, 399}},        // a screenful: cut
        {{-50, -5, 9, 9}, {0, 0, 9, 9}},               // over the top-left corner
        {{790, 390, 19999, 19999}, {790, 390, 799, 399}},
        {{800, 0, 900, 10}, empty},                    // right of the window
        {{0, -20, 10, -1}, empty},                     // above it
        {{50, 50, 40, 60}, empty},                     // inside out
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 799, 399}},
    };
    for (const auto& c : cases) {
        const SkinRect cut = c.rect.cutTo(window);
        EXPECT_EQ(cut, c.expected) << c.rect.x1 << "," << c.rect.y1 << "," << c.rect.x2 << "," << c.rect.y2;
        EXPECT_TRUE(QRect(QPoint(0, 0), window).contains(cut.toQRect()) || cut.toQRect().isEmpty());
    }
    EXPECT_EQ(empty.toQRect().size(), QSize(0, 0));
}

TEST(SkinPointParse, Table)
{
    const SkinPoint def{741, 71};
    struct Case {
        const char* text;
        SkinPoint expected;
    } cases[] = {
        {"3,4", {3, 4}}, {"3", {3, 71}}, {"", {741, 71}}, {"3,", {3, 71}}, {" -3, 4", {-3, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinPoint::parse(c.text, def), c.expected) << c.text;
}

TEST(SkinScalars, IntAndFloat)
{
    EXPECT_EQ(qor::scanInt("87", 1), 87);
    EXPECT_EQ(qor::scanInt(" 87px", 1), 87);
    EXPECT_EQ(qor::scanInt("x87", 1), 1);
    EXPECT_FLOAT_EQ(qor::scanFloat("1.25", 0.f), 1.25f);
    EXPECT_FLOAT_EQ(qor::scanFloat("2", 0.f), 2.f);
    EXPECT_FLOAT_EQ(qor::scanFloat("v1", 0.f), 0.f);
    EXPECT_FLOAT_EQ(qor::scanFloat(" +0.5", 0.f), 0.5f);
    EXPECT_FLOAT_EQ(qor::scanFloat("1.20 beta", 0.f), 1.2f);
    EXPECT_FLOAT_EQ(qor::scanFloat("+-1", 7.f), 7.f);
}

// The program runs under the user's locale (QApplication adopts it); a skin's
// "1.25" must still read as 1.25 where the decimal mark is a comma.
TEST(SkinScalars, FloatIgnoresTheUsersDecimalComma)
{
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const float v = qor::scanFloat("1.25", 0.f);
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_FLOAT_EQ(v, 1.25f) << comma;
}
