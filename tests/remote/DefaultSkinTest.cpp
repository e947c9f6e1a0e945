// The default skin that the build draws into <build>/skin: complete, loadable,
// consistent, and still readable when written the way a foreign skin would be.
#include "BmpWriter.h"

#include "remote/EditorSkin.h"
#include "remote/MainSkin.h"
#include "remote/SkinBitmap.h"

#include "modules/EditorDef.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace qor;

namespace {

// The QOR_BINARY_DIR environment variable, when set, overrides the compiled-in directory; the skin
// is then its "skin" subfolder.
QString skinDir()
{
    const QByteArray bin = qgetenv("QOR_BINARY_DIR");
    if (!bin.isEmpty())
        return QDir(QString::fromLocal8Bit(bin)).filePath("skin");
    return QStringLiteral(QOR_DEFAULT_SKIN_DIR);
}

class DefaultSkin : public ::testing::Test {
protected:
    // Creates one QGuiApplication for the whole suite if none exists yet, because the font metrics
    // used below need one. It uses the offscreen platform unless QT_QPA_PLATFORM is already set,
    // so the tests run without a display.
    static void SetUpTestSuite()
    {
        if (!QGuiApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // argc and argv are static because the application object keeps referring to them for
            // its whole life.
            static int argc = 1;
            static char name[] = "test_default_skin";
            static char* argv[] = {name, nullptr};
            app_ = new QGuiApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        dir_ = skinDir();
        // ASSERT in SetUp ends the test before any body runs when no generated skin exists.
        ASSERT_TRUE(QFile::exists(QDir(dir_).filePath("qor.ini"))) << "no generated skin in " << dir_.toStdString();
        ini_ = std::make_unique<ProfileFile>(QDir(dir_).filePath("qor.ini"));
    }

    // On failure this returns a null image and records a non-fatal failure with the loader's
    // message. Callers that need the pixels assert on isNull themselves.
    QImage load(const QString& name) const
    {
        QString error;
        QImage img = loadSkinBitmap(dir_, name, &error);
        EXPECT_FALSE(img.isNull()) << error.toStdString();
        return img;
    }

    static QGuiApplication* app_;
    QString dir_;
    std::unique_ptr<ProfileFile> ini_;
};

QGuiApplication* DefaultSkin::app_ = nullptr;

// Every section/key the readers ask for, with the skin's own values.
std::vector<std::pair<QString, QString>> allAskedKeys(const ProfileFile& ini)
{
    // A fresh reader records every section/key pair that readMainSkin and readEditorSkin look up.
    // The three warning keys are added by hand because neither reader asks for them.
    SkinReader reader(ini);
    readMainSkin(reader);
    for (const auto& def : editorSkinDefs())
        readEditorSkin(reader, def);
    auto asked = reader.asked();
    for (const char* key : {"AGC", "Delay", "Phase"})
        asked.emplace_back(WarningsSection, key);
    return asked;
}

TEST_F(DefaultSkin, HoldsEveryKeyTheReadersAskFor)
{
    // The sentinel starts with a control character that a real value should not hold, so getting
    // it back means the key is absent.
    const QString missing = QStringLiteral("\x01missing");
    for (const auto& [section, key] : allAskedKeys(*ini_))
        EXPECT_NE(ini_->readString(section, key, missing), missing) << section.toStdString() << "/" << key.toStdString();
}

// The editors' own descriptions agree with the keys the skin gives.
TEST_F(DefaultSkin, HoldsEveryKeyOfTheEditorDescriptions)
{
    const QString missing = QStringLiteral("\x01missing");
    for (const editors::EditorDef* e : editors::allEditorDefs()) {
        const QString s = QString::fromLatin1(e->section);
        // These six keys are required of every editor; the rest depend on the editor's
        // description.
        QStringList keys = {"bmp_unselect", "bmp_select", "position", "close_position", "font", "font_size"};
        if (e->onoffDefault)
            keys << "onoff_position";
        for (const auto& r : e->rectsBefore)
            keys << QString::fromLatin1(r.key);
        for (const auto& r : e->buttons)
            keys << QString::fromLatin1(r.key);
        // Pots and displays are numbered from 1 in key names: index 0 becomes pot1_position.
        for (size_t i = 0; i < e->pots.size(); ++i)
            keys << QStringLiteral("pot%1_position").arg(i + 1);
        for (size_t i = 0; i < e->displayDefaults.size(); ++i)
            keys << QStringLiteral("disp%1_position").arg(i + 1);
        for (const QString& k : keys)
            EXPECT_NE(ini_->readString(s, k, missing), missing) << e->section << "/" << k.toStdString();
    }
}

// Every text a value display can show fits its display in the skin's font.
TEST_F(DefaultSkin, EveryDisplayTextFits)
{
    for (const editors::EditorDef* e : editors::allEditorDefs()) {
        SkinReader reader(*ini_);
        const EditorSkin skin = readEditorSkin(reader, *editorSkinDef(e->section));
        QFont font(skin.font);
        font.setPointSize(skin.fontSize);
        font.setStyleHint(QFont::TypeWriter);
        const QFontMetrics fm(font);
        for (size_t pot = 0; pot < e->pots.size(); ++pot) {
            const auto& ps = e->pots[pot];
            // A pot with a negative display index has no value display to check.
            if (ps.display < 0)
                continue;
            const SkinRect d = skin.rect(QStringLiteral("disp%1_position").arg(ps.display + 1));
            // A text line may be up to 2 pixels taller than its display.
            EXPECT_LE(fm.height(), d.height() + 2) << e->section;
            // Checks every position from 0 to 100 after mapping it through move, for both the text
            // shown after a move and the text shown on display. ASSERT stops at the first overflow
            // rather than reporting hundreds.
            for (int p = 0; p <= 100; ++p) {
                const int v = ps.move(p);
                for (const std::string& t : {e->textAfterMove(int(pot), v), e->textWhenShown(int(pot), v)}) {
                    const int w = fm.horizontalAdvance(QString::fromStdString(t));
                    ASSERT_LE(w, d.width()) << e->section << " pot " << pot + 1 << " text \"" << t << "\"";
                }
            }
        }
    }
}

TEST_F(DefaultSkin, BitmapsExistAndMatchInSize)
{
    SkinReader reader(*ini_);
    const MainSkin m = readMainSkin(reader);
    const QImage rest = load(m.bmpUnselect), lit = load(m.bmpSelect), inactive = load(m.bmpInactive);
    ASSERT_FALSE(rest.isNull());
    EXPECT_EQ(lit.size(), rest.size());
    EXPECT_EQ(inactive.size(), rest.size());
    const QImage pot = load(m.potBmp);
    ASSERT_FALSE(pot.isNull());
    // The pot bitmap is a strip of square frames: the width must be a whole multiple of the
    // height, with at least two frames. For example, 60x20 holds 3 frames.
    EXPECT_EQ(pot.width() % pot.height(), 0);
    EXPECT_GE(pot.width() / pot.height(), 2);
    const QImage marker = load(m.blueHandBmp);
    ASSERT_FALSE(marker.isNull());

    for (const auto& def : editorSkinDefs()) {
        const EditorSkin e = readEditorSkin(reader, def);
        const QImage r = load(e.bmpUnselect), l = load(e.bmpSelect);
        ASSERT_FALSE(r.isNull()) << def.section;
        EXPECT_EQ(l.size(), r.size()) << def.section;
        const QRect window(QPoint(0, 0), r.size());
        for (const auto& c : e.controls) {
            // A point control is a pot, whose area is one frame of the strip, square at the
            // strip's height.
            const QRect area = c.isPoint ? QRect(c.point.toQPoint(), QSize(pot.height(), pot.height())) : c.rect.toQRect();
            EXPECT_TRUE(window.contains(area)) << def.section << "/" << c.key.toStdString();
        }
        // Controls of one editor never overlap: each has its own place.
        for (size_t i = 0; i < e.controls.size(); ++i)
            for (size_t j = i + 1; j < e.controls.size(); ++j) {
                const auto area = [&](const EditorSkin::Control& c) {
                    return c.isPoint ? QRect(c.point.toQPoint(), QSize(pot.height(), pot.height())) : c.rect.toQRect();
                };
                // Controls whose key starts with "mask" are left out of the overlap check.
                if (e.controls[i].key.startsWith("mask") || e.controls[j].key.startsWith("mask"))
                    continue;
                EXPECT_FALSE(area(e.controls[i]).intersects(area(e.controls[j])))
                    << def.section << ": " << e.controls[i].key.toStdString() << " / " << e.controls[j].key.toStdString();
            }
        if (e.section == "EQForm") {
            // The program shows the band labels from fixed places of the resting bitmap.
            const SkinRect m1 = e.rect("mask_1"), m2 = e.rect("mask_2");
            // Each of the four label places at y=13 must hold a whole mask_2-sized rectangle
            // inside the resting bitmap.
            for (int x : {120, 132, 145, 158})
                EXPECT_TRUE(window.contains(QRect(QPoint(x, 13), QSize(m2.width(), m2.height()))));
            EXPECT_TRUE(window.contains(QRect(QPoint(m1.x2, m1.y1), QSize(m1.width(), m1.height()))));
            // The strip that hides the label row must not itself show a label.
            EXPECT_GT(m1.x2, 158 + m2.width() - 1);
        }
    }
}

// Every bitmap has a companion for high-density screens: exactly twice the
// size (the panel ignores any other), and drawn at that size, not enlarged:
// a pixel-doubled 1x picture would be as soft as the window system's scaling.
TEST_F(DefaultSkin, EveryBitmapHasATwiceSizeDrawing)
{
    SkinReader reader(*ini_);
    const MainSkin m = readMainSkin(reader);
    // The five main bitmaps plus the resting and lit bitmaps of every editor.
    QStringList files{m.bmpUnselect, m.bmpSelect, m.bmpInactive, m.potBmp, m.blueHandBmp};
    for (const auto& def : editorSkinDefs()) {
        const EditorSkin e = readEditorSkin(reader, def);
        files << e.bmpUnselect << e.bmpSelect;
    }
    for (const QString& file : files) {
        const QImage one = load(file);
        const QImage two = load(doubleDensityName(file));
        ASSERT_FALSE(one.isNull() || two.isNull()) << file.toStdString();
        EXPECT_EQ(two.size(), one.size() * 2) << file.toStdString();
        // Nearest-neighbour doubling copies each pixel into a 2x2 block, so an exact match means
        // the 2x file is only an enlargement.
        const QImage doubled = one.scaled(one.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        EXPECT_NE(two, doubled) << file.toStdString() << " is the 1x picture enlarged";
        // The same picture: reduced to 1x it is close to the 1x drawing (a
        // layout drawn elsewhere would put whole controls at other places).
        const QImage reduced = two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Sum of the absolute red, green and blue differences over all pixels.
        qint64 apart = 0;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x) {
                const QRgb a = one.pixel(x, y), b = reduced.pixel(x, y);
                apart += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                    + std::abs(qBlue(a) - qBlue(b));
            }
        // The average difference per channel must stay below 8 of 255. For a 100x50 bitmap, the
        // sum must be under 8*15000 = 120000.
        EXPECT_LT(apart / (3 * qint64(one.width()) * one.height()), 8) << file.toStdString();
    }
}

TEST_F(DefaultSkin, MainLayoutIsConsistent)
{
    SkinReader reader(*ini_);
    const MainSkin m = readMainSkin(reader);
    const QImage rest = load(m.bmpUnselect);
    ASSERT_FALSE(rest.isNull());
    const QRect window(QPoint(0, 0), rest.size());
    const QImage marker = load(m.blueHandBmp);
    // Every device slot lies in the window, has the first slot's size and lies within the inactive
    // cover.
    for (const SkinRect& d : m.device) {
        EXPECT_TRUE(window.contains(d.toQRect()));
        EXPECT_EQ(d.width(), m.device[0].width());
        EXPECT_EQ(d.height(), m.device[0].height());
        EXPECT_TRUE(m.inactiveCover.toQRect().contains(d.toQRect()));
    }
    // onOff and editButton are placed relative to a slot, so they are checked against a slot-sized
    // rectangle at the origin.
    const QRect module(0, 0, m.device[0].width(), m.device[0].height());
    EXPECT_TRUE(module.contains(m.onOff.toQRect()));
    EXPECT_TRUE(module.contains(m.editButton.toQRect()));
    EXPECT_FALSE(m.onOff.toQRect().intersects(m.editButton.toQRect()));
    EXPECT_LE(m.blueHandX + marker.width(), module.width());
    EXPECT_LE(marker.height(), m.editButton.y1);  // the marker sits on the drag strip
    for (const SkinRect& r : {m.exitButton, m.infoButton, m.helpButton, m.loadQorButton, m.saveQorButton,
                              m.loadDiskButton, m.saveDiskButton, m.saveCardButton, m.waitbar, m.nameEdit,
                              m.nameEditButton, m.copyButton, m.pasteButton, m.holderNameEdit, m.scrollUp,
                              m.scrollDown, m.elevator})
        EXPECT_TRUE(window.contains(r.toQRect())) << r.x1 << "," << r.y1;
    for (const SkinRect& r : m.preset)
        EXPECT_TRUE(window.contains(r.toQRect()));
    EXPECT_TRUE(window.contains(QRect(m.pasteArmed.toQPoint(), m.pasteButton.toQRect().size())));
    // The elevator has room to move and stays beside the list.
    const int top = m.elevatorTop, bottom = m.elevatorBottom - m.elevator.height() + 1;
    EXPECT_GT(bottom, top);
    EXPECT_EQ(m.elevator.y1, top);
    EXPECT_LT(m.scrollUp.y2, top);
    EXPECT_GT(m.scrollDown.y1, m.elevatorBottom);
    EXPECT_GE(m.potMoveVelocity, 1);
    EXPECT_GT(m.version, 0.0f);
}

// Rows, the name label and the holder label take their longest texts.
TEST_F(DefaultSkin, RowTextsFit)
{
    SkinReader reader(*ini_);
    const MainSkin m = readMainSkin(reader);
    const QString wide18(18, QLatin1Char('W'));
    auto width = [](const QString& face, int size, bool bold, const QString& t) {
        QFont f(face);
        f.setPointSize(size);
        f.setBold(bold);
        return QFontMetrics(f).horizontalAdvance(t);
    };
    auto height = [](const QString& face, int size) {
        QFont f(face);
        f.setPointSize(size);
        return QFontMetrics(f).height();
    };
    // A typical long name ("MORNING SHOW VOX 2") in bold (the unit's active preset).
    for (int i = 0; i < 20; ++i) {
        const SkinRect& r = m.preset[size_t(i)];
        // Rows 0 to 16 get the widest numeric label "100."; the last three rows take letter labels
        // such as "C.".
        const QString t = i < 17 ? QStringLiteral("100. MORNING SHOW VOX 2") : QStringLiteral("C. MORNING SHOW VOX 2");
        EXPECT_LE(m.presetTextPosition.x + width(m.presetFont, m.presetFontSize, true, t), r.width()) << i;
        // A text line may overhang its row by 1 pixel.
        EXPECT_LE(m.presetTextPosition.y + height(m.presetFont, m.presetFontSize), r.height() + 1) << i;
    }
    // The widest possible name still fits in the normal weight.
    EXPECT_LE(m.presetTextPosition.x + width(m.presetFont, m.presetFontSize, false, "100. " + QString(18, 'M')),
              m.preset[0].width());
    // The name label must hold its longest text: the preset number with an 18-character name in
    // quotes.
    EXPECT_LE(width(m.nameEditFont, m.nameEditFontSize, false, "Preset 100: \"" + wide18 + "\""), m.nameEdit.width());
    EXPECT_LE(height(m.nameEditFont, m.nameEditFontSize), m.nameEdit.height() + 1);
    // The holder label reuses the preset text's left margin and must fit 19 wide characters.
    EXPECT_LE(m.presetTextPosition.x + width(m.holderFont, m.holderFontSize, false, QString(19, 'W')),
              m.holderNameEdit.width());
}

// The skin rewritten the way a user's own would be: CRLF, names in other
// letter cases, blanks around '=', comments, and bitmaps saved as 8-bit
// palette and 24-bit files. It must read exactly like the original.
TEST_F(DefaultSkin, ForeignRewriteReadsTheSame)
{
    QTemporaryDir foreign;
    QFile in(QDir(dir_).filePath("qor.ini"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The rewrite begins with a comment line and uses CRLF line endings throughout.
    QByteArray out = "; my own skin\r\n";
    int n = 0;
    // Splitting on '\n' and trimming drops the '\r' and blanks of the source, along with its blank
    // lines and comments.
    for (QByteArray line : in.readAll().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            // Section headers alternate between lower and upper case as n counts them.
            out += "\r\n" + (n++ % 2 ? line.toUpper() : line.toLower()) + "\r\n";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        QByteArray key = line.left(eq), value = line.mid(eq + 1);
        // Whether a key is upper-cased depends on the section count plus the key length, so one
        // section mixes both cases.
        key = (n + key.size()) % 2 ? key.toUpper() : key;
        out += key + " = " + value + "\r\n";
    }
    {
        QFile f(QDir(foreign.path()).filePath("qor.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out);
    }
    int index = 0;
    // Every bitmap with the .bmp or .b extension is rewritten.
    for (const QString& name : QDir(dir_).entryList({"*.bmp", "*.b"}, QDir::Files)) {
        const QImage img = load(name);
        // Every other file, and every file whose name starts with "main", is saved as an 8-bit
        // palette file by Qt. The rest are written as 24-bit by the test's own writer.
        const bool palette = index++ % 2 == 0 || name.startsWith("main");
        const QImage converted =
            palette ? img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither) : img;
        QFile f(QDir(foreign.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (palette)
            ASSERT_TRUE(converted.save(&f, "BMP")) << name.toStdString();
        else
            f.write(bmptest::encode(img, bmptest::Kind::Rgb24));
    }
    const ProfileFile theirs(QDir(foreign.path()).filePath("qor.ini"));
    const QString missing = QStringLiteral("\x01missing");
    // Each key that the readers ask for must give the same value, or be absent, in both skins.
    for (const auto& [section, key] : allAskedKeys(*ini_))
        EXPECT_EQ(theirs.readString(section, key, missing), ini_->readString(section, key, missing))
            << section.toStdString() << "/" << key.toStdString();
    for (const QString& name : QDir(dir_).entryList({"*.bmp", "*.b"}, QDir::Files)) {
        QString error;
        const QImage mine = loadSkinBitmap(dir_, name);
        const QImage copy = loadSkinBitmap(foreign.path(), name, &error);
        ASSERT_FALSE(copy.isNull()) << name.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(copy.size(), mine.size()) << name.toStdString();
    }
    // The palette files really are 8-bit.
    QFile main0(QDir(foreign.path()).filePath("main0.bmp"));
    ASSERT_TRUE(main0.open(QIODevice::ReadOnly));
    // Byte 28 of the file is the low byte of the bit-count field: 14 bytes of file header plus 14
    // bytes into the info header.
    EXPECT_EQ(uchar(main0.read(30).at(28)), 8);
}

} // namespace
