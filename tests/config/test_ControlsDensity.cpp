// Tlq's bitmap-drawn controls on a high-density screen. This program runs
// twice: on a plain screen and with QT_SCALE_FACTOR=2. At ratio 2 the controls
// show the @2x pictures of the program's resources one for one, at 1 the 1x
// ones; never a picture scaled.
#include "config/ControlBitmaps.h"
#include "config/Fader.h"
#include "config/Level.h"
#include "config/Poti2.h"

#include <QApplication>
#include <QImage>

#include "../TestApp.h"

#include <gtest/gtest.h>

using namespace qor::config;

namespace {

QApplication& app() { return testApp<QApplication>(); }

int ratio() { return qRound(app().devicePixelRatio()); }

// The resource picture drawn for this run's ratio, as plain pixels.
QImage art(const char* name)
{
    controlBitmap(name, 1.0);  // registers the resources
    const QString file = QStringLiteral(":/config/%1%2.png").arg(QLatin1String(name), ratio() > 1 ? "@2x" : "");
    const QImage img(file);
    EXPECT_FALSE(img.isNull()) << file.toStdString();
    return img.convertToFormat(QImage::Format_RGB32);
}

QImage grabbed(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Pixels of shown inside area (control coordinates) that differ from picture
// at source (the picture's 1x coordinates), both at this run's ratio.
int differences(const QImage& shown, QRect area, const QImage& picture, QPoint source)
{
    const int r = ratio();
    int count = 0;
    for (int y = 0; y < area.height() * r; ++y)
        for (int x = 0; x < area.width() * r; ++x) {
            const QPoint at(area.left() * r + x, area.top() * r + y), from(source.x() * r + x, source.y() * r + y);
            if (!shown.valid(at) || !picture.valid(from) || shown.pixel(at) != picture.pixel(from))
                ++count;
        }
    return count;
}

const char* const Names[] = {"BM_POTI", "LINKS", "RECHTS", "BM_SLOT", "BM_SLIDER", "BM_LEVELHOR"};

}  // namespace

TEST(ControlDensity, DrawsAtTheRatioAsked)
{
    const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
    EXPECT_EQ(ratio(), asked.isEmpty() ? 1 : asked.toInt());
}

// Each picture has a drawing at twice the pixels; taken, it keeps its 1x size
// in window coordinates, and frames are cut from it at twice their coordinates.
TEST(ControlDensity, TwiceSizePicturesKeepTheOneTimesSize)
{
    app();
    for (const char* name : Names) {
        const QPixmap one = controlBitmap(name, 1.0), two = controlBitmap(name, 2.0);
        ASSERT_FALSE(one.isNull()) << name;
        EXPECT_EQ(one.devicePixelRatio(), 1.0) << name;
        EXPECT_EQ(two.devicePixelRatio(), 2.0) << name;
        EXPECT_EQ(two.size(), one.size() * 2) << name;
        EXPECT_EQ(bitmapSize(two), one.size()) << name;
        EXPECT_EQ(bitmapRect(two, QRect(31, 0, 30, 30)), QRectF(62, 0, 60, 60)) << name;
        EXPECT_EQ(bitmapRect(one, QRect(31, 0, 30, 30)), QRectF(31, 0, 30, 30)) << name;
        EXPECT_EQ(controlBitmap(name).devicePixelRatio(), ratio()) << name;
    }
}

TEST(ControlDensity, Poti2ShowsItsFramesOneForOne)
{
    app();
    const QImage left = art("LINKS"), right = art("RECHTS");
    TPoti2 poti;
    for (const int position : {0, 13, 26, 27, 40, 53}) {
        poti.setPosition(position);
        const int f = poti.frameIndex();
        const QImage shown = grabbed(poti);
        ASSERT_EQ(shown.size(), QSize(30, 30) * ratio());
        EXPECT_EQ(differences(shown, QRect(0, 0, 30, 30), f < 27 ? left : right, {31 * (f % 27), 0}), 0)
            << "position " << position;
    }
}

TEST(ControlDensity, FaderShowsItsSlotAndKnobOneForOne)
{
    app();
    TFader fader;
    fader.setPosition(0);  // knob at the bottom
    const QImage shown = grabbed(fader);
    const QRect knob = fader.knobRect();
    EXPECT_EQ(differences(shown, QRect(0, 0, 40, knob.top()), art("BM_SLOT"), {0, 0}), 0);
    EXPECT_EQ(differences(shown, knob, art("BM_SLIDER"), {0, 0}), 0);
    EXPECT_EQ(knob, QRect(10, 105, 20, 15));  // the geometry counts the 1x knob
}

TEST(ControlDensity, MeterShowsItsLitAndDarkRowsOneForOne)
{
    app();
    TLevel level;
    level.setLevel(-20);
    const int edge = level.litEdge();
    const QImage shown = grabbed(level);
    const QImage meter = art("BM_LEVELHOR");
    EXPECT_EQ(differences(shown, QRect(0, 0, edge, 20), meter, {0, 0}), 0);
    EXPECT_EQ(differences(shown, QRect(edge, 0, 140 - edge, 20), meter, {edge, 20}), 0);
}
