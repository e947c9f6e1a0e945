// The panel on a high-density screen. This program runs twice: on a plain
// screen, and with QT_SCALE_FACTOR=2 (device pixel ratio 2). Whatever the
// ratio, the windows must show the skin's own pixels for it, never a scaled
// picture: at 2 the @2x bitmaps the skin has, at 1 the 1x ones; a skin
// without @2x files (or with a wrong-sized one) shows its 1x pictures.
#include "BmpWriter.h"
#include "TestSkin.h"

#include "link/PortSearch.h"
#include "modules/ModuleKinds.h"
#include "presets/PresetRecord.h"
#include "remote/MainSkin.h"
#include "remote/RemoteDialogs.h"
#include "QuietDialogs.h"
#include "remote/RemoteProgram.h"
#include "remote/SkinBitmap.h"
#include "remote/SkinBudget.h"
#include "remote/TLQForm.h"
#include "remote/editors/EditorForm.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Dialogs = QuietDialogs;

// The ratio the windows are drawn at in this run: 1, or 2 under QT_SCALE_FACTOR=2.
int ratio()
{
    return qRound(qApp->devicePixelRatio());
}

// The picture the skin holds for this screen, as plain pixels.
QImage skinPixels(const QString& dir, const QString& file)
{
    QString error;
    const QImage img = qor::loadSkinBitmap(dir, ratio() > 1 ? qor::doubleDensityName(file) : file, &error);
    EXPECT_FALSE(img.isNull()) << error.toStdString();
    return img;
}

QImage grabbed(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of shown (a window's grab) inside area (window coordinates, at this
// run's ratio) that differ from expected at sourceTopLeft, skipping `skip`.
int differences(const QImage& shown, QRect area, const QImage& expected, QPoint sourceTopLeft,
                const std::vector<QRect>& skip = {})
{
    const int r = ratio();
    int count = 0;
    for (int y = area.top() * r; y < (area.bottom() + 1) * r; ++y)
        for (int x = area.left() * r; x < (area.right() + 1) * r; ++x) {
            const QPoint at(x / r, y / r);
            bool skipped = false;
            for (const QRect& s : skip)
                skipped = skipped || s.contains(at);
            if (skipped)
                continue;
            const int sx = x + (sourceTopLeft.x() - area.left()) * r;
            const int sy = y + (sourceTopLeft.y() - area.top()) * r;
            if (!shown.valid(x, y) || !expected.valid(sx, sy) || shown.pixel(x, y) != expected.pixel(sx, sy))
                ++count;
        }
    return count;
}

// The run under QT_SCALE_FACTOR=2 must really draw at ratio 2, or every test
// below would pass at 1 without saying so.
TEST(HiDpiScreen, DrawsAtTheRatioAsked)
{
    const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
    EXPECT_EQ(ratio(), asked.isEmpty() ? 1 : asked.toInt());
}

class HiDpiPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(skinDir.isValid() && portDir.isValid());
        qputenv("QOR_PORT_DIR", portDir.path().toLocal8Bit());  // no ports at all
    }
    TTLQForm* start(const QString& skinFile)
    {
        program = std::make_unique<RemoteProgram>(dialogs, skinFile);
        if (program->start({"-com", "3"}, &search) != RemoteProgram::Start::Ready)
            return nullptr;
        TTLQForm* w = program->mainWindow();
        w->show();
        return QTest::qWaitForWindowExposed(w) ? w : nullptr;
    }
    qor::editors::TEditorForm* editor(const char* formName) const { return editorWindow(formName); }

    QTemporaryDir skinDir, portDir;
    Dialogs dialogs;
    NoUnit search;
    std::unique_ptr<RemoteProgram> program;
};

// The default skin's captions ("MICROPHONE PROCESSOR", "SIGNAL CHAIN", "UNIT",
// the button labels) are drawn into its bitmaps: on screen they must be the
// bitmap's pixels one for one, the @2x ones at ratio 2.
TEST_F(HiDpiPanel, MainWindowShowsTheDefaultSkinsOwnPixels)
{
    const QString dir = QStringLiteral(QOR_DEFAULT_SKIN_DIR);
    TTLQForm* w = start(dir + "/qor.ini");
    ASSERT_NE(w, nullptr) << dialogs.messages.join('\n').toStdString();
    const QImage shown = grabbed(w);
    const QImage resting = skinPixels(dir, "main0.bmp");
    const QImage lit = skinPixels(dir, "main1.bmp");
    ASSERT_EQ(shown.size(), w->size() * ratio());
    ASSERT_EQ(resting.size(), shown.size());

    // Everything but the controls that write text or show another state is
    // the resting picture: the background and the controls cut from it (the
    // wait bar, the name label).
    std::vector<QRect> skip{w->inactiveCover->geometry(), w->holderLabel->geometry(), w->elevator->geometry()};
    for (TImageControl* row : w->presetRows)
        skip.push_back(row->geometry());
    EXPECT_EQ(differences(shown, w->rect(), resting, {0, 0}, skip), 0);
    EXPECT_EQ(differences(shown, w->waitbar->geometry(), resting, w->waitbar->geometry().topLeft()), 0);
    EXPECT_EQ(differences(shown, w->nameLabel->geometry(), resting, w->nameLabel->geometry().topLeft()), 0);
    // The elevator shows the lit picture under its skin rectangle.
    EXPECT_EQ(differences(shown, w->elevator->geometry(), lit, w->elevator->skinRect().topLeft()), 0);
    EXPECT_EQ(w->elevator->picture().devicePixelRatio(), ratio());

    // A wait bar half way: its left half from the lit picture, the rest resting.
    w->ShowWaitbar(1, 2);
    const QImage waiting = grabbed(w);
    const QRect bar = w->waitbar->geometry();
    const QRect done(bar.topLeft(), QSize(bar.width() / 2, bar.height()));
    const QRect rest(QPoint(done.right() + 1, bar.top()), bar.bottomRight());
    EXPECT_EQ(differences(waiting, done, lit, done.topLeft()), 0);
    EXPECT_EQ(differences(waiting, rest, resting, rest.topLeft()), 0);
}

// The module row: each module image is its home picture (resting or lit) one
// for one, and a moved module's marker is the skin's marker picture.
TEST_F(HiDpiPanel, ModuleRowAndMarkerAreTheSkinsOwnPixels)
{
    const QString dir = QStringLiteral(QOR_DEFAULT_SKIN_DIR);
    TTLQForm* w = start(dir + "/qor.ini");
    ASSERT_NE(w, nullptr);
    const qor::ProfileFile ini(dir + "/qor.ini");
    qor::SkinReader reader(ini);
    const qor::MainSkin m = qor::readMainSkin(reader);
    const QImage resting = skinPixels(dir, "main0.bmp"), lit = skinPixels(dir, "main1.bmp");
    const QImage marker = skinPixels(dir, m.blueHandBmp);

    w->model.memory.currentPreset = 0;
    qor::PresetRecord& rec = w->model.memory.presets[0];
    std::swap(rec.bytes[qor::PresetRecord::ChainOffset + 1], rec.bytes[qor::PresetRecord::ChainOffset + 2]);
    w->ShowModuleChain();

    int marked = 0;
    for (int i = 0; i < TTLQForm::ModuleSlots; ++i) {
        TImageControl* img = w->moduleImages[size_t(i)];
        const qor::ModuleKindInfo* k = qor::moduleKindInfo(rec.chain(i));
        ASSERT_NE(k, nullptr) << "slot " << i;
        const bool on = k->onWord >= 0 && (rec.moduleWord(k->onWord) & qor::ModuleOnBit);
        const QImage shown = img->picture().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), img->size() * ratio()) << "slot " << i;
        const QRect local(QPoint(0, 0), img->size());
        const QRect mark(QPoint(m.blueHandX, 0), marker.size() / ratio());
        const bool moved = qor::carriesMarker(rec.chain(i), i);
        marked += moved;
        std::vector<QRect> skip;
        if (moved) {
            skip.push_back(mark);
            EXPECT_EQ(differences(shown, mark.intersected(local), marker, {0, 0}), 0) << "slot " << i;
        }
        EXPECT_EQ(differences(shown, local, on ? lit : resting, m.device[size_t(k->homeImage)].toQRect().topLeft(),
                              skip),
                  0)
            << "slot " << i;
    }
    EXPECT_GT(marked, 0);
}

TEST_F(HiDpiPanel, EditorShowsTheDefaultSkinsOwnPixelsAndKnobFaces)
{
    const QString dir = QStringLiteral(QOR_DEFAULT_SKIN_DIR);
    TTLQForm* w = start(dir + "/qor.ini");
    ASSERT_NE(w, nullptr);
    qor::editors::TEditorForm* comp = editor("TCompForm");
    ASSERT_NE(comp, nullptr);
    comp->bind(&w->model.memory.presets[0], 10);
    comp->FormShow();
    comp->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(comp));
    const QImage shown = grabbed(comp);
    const QImage resting = skinPixels(dir, "comp0.bmp");
    ASSERT_EQ(shown.size(), comp->size() * ratio());

    std::vector<QRect> drawn;  // controls with a picture of their own (lit parts, texts, knobs)
    for (auto* c : comp->findChildren<qor::editors::EditorControl*>())
        if (c != comp->background && !c->picture().isNull())
            drawn.push_back(c->geometry());
    EXPECT_EQ(differences(shown, comp->rect(), resting, {0, 0}, drawn), 0);

    // Each knob face is one whole frame of the strip drawn for this ratio.
    const QImage strip = skinPixels(dir, "pot.bmp");
    const int side = strip.height();
    for (qor::editors::EditorPot* pot : comp->pots) {
        EXPECT_EQ(pot->size() * ratio(), QSize(side, side));
        bool found = false;
        for (int f = 0; f * side < strip.width() && !found; ++f)
            found = differences(shown, pot->geometry(), strip, {f * side / ratio(), 0}) == 0;
        EXPECT_TRUE(found) << "knob " << pot->index;
    }
}

// A skin of its maker's own, without @2x files: it loads and draws as always
// (its 1x pictures, enlarged by the window system where the screen asks).
TEST_F(HiDpiPanel, ForeignSkinWithoutTwiceSizeFilesLoadsAndDraws)
{
    testskin::write(skinDir.path());
    TTLQForm* w = start(skinDir.filePath("qor.ini"));
    ASSERT_NE(w, nullptr) << dialogs.messages.join('\n').toStdString();
    EXPECT_EQ(w->size(), QSize(800, 400));
    const QImage shown = grabbed(w);
    ASSERT_EQ(shown.size(), QSize(800, 400) * ratio());
    EXPECT_EQ(QColor(shown.pixel(5 * ratio(), 395 * ratio())), testskin::Unselect);
    EXPECT_EQ(QColor(shown.pixel(w->elevator->x() * ratio() + 1, w->elevator->y() * ratio() + 1)),
              testskin::Select);
    EXPECT_EQ(w->elevator->picture().devicePixelRatio(), 1.0);
    EXPECT_EQ(w->potBitmap.devicePixelRatio(), 1.0);
}

// A @2x file of the wrong size would put every control's pixels in the wrong
// place: it is ignored, while a right-sized one beside it is taken.
TEST_F(HiDpiPanel, WrongSizedTwiceFileIsIgnored)
{
    testskin::write(skinDir.path());
    const QColor wrongTwice(0, 0, 250), goodTwice(250, 250, 0);
    auto put = [&](const char* name, QSize size, QColor colour) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        QFile f(skinDir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bmptest::encode(img, bmptest::Kind::Rgb24));
    };
    put("main0@2x.bmp", QSize(1600, 802), wrongTwice);
    put("main1@2x.bmp", QSize(1600, 800), goodTwice);
    TTLQForm* w = start(skinDir.filePath("qor.ini"));
    ASSERT_NE(w, nullptr) << dialogs.messages.join('\n').toStdString();
    EXPECT_EQ(w->size(), QSize(800, 400));
    const QImage shown = grabbed(w);
    EXPECT_EQ(QColor(shown.pixel(5 * ratio(), 395 * ratio())), testskin::Unselect);
    const QColor elevator(shown.pixel(w->elevator->x() * ratio() + 1, w->elevator->y() * ratio() + 1));
    EXPECT_EQ(elevator, ratio() > 1 ? goodTwice : testskin::Select);
}

// The skin's memory budget is charged with the pictures kept: the larger ones
// where they are taken.
TEST_F(HiDpiPanel, BudgetCountsThePicturesTaken)
{
    const QString dir = QStringLiteral(QOR_DEFAULT_SKIN_DIR);
    TTLQForm* w = start(dir + "/qor.ini");
    ASSERT_NE(w, nullptr);
    qint64 expected = 0;
    QStringList files{"main0.bmp", "main1.bmp", "main2.bmp", "pot.bmp", "blue.b"};
    for (const char* e : {"agc", "comp", "dees", "delay", "eq", "exp", "in", "reverb", "sub", "lim"})
        files << QString(e) + "0.bmp" << QString(e) + "1.bmp";
    for (const QString& f : files) {
        const QImage img = skinPixels(dir, f);
        expected += qor::decodedPictureBytes(img.width(), img.height());
    }
    EXPECT_EQ(w->skinBudget().used(), expected);
}

} // namespace
