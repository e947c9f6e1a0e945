// Hostile skins against the remote program's whole start-up: each either ends
// with the one broken-skin message, or starts with the damage bounded
// (rectangles cut to their window, the knob speed clamped) and the memory it
// takes checked. Fixtures are written small and in place.
#include "BmpWriter.h"
#include "TestSkin.h"

#include "link/PortSearch.h"
#include "remote/RemoteDialogs.h"
#include "QuietDialogs.h"
#include "remote/RemoteProgram.h"
#include "remote/TLQForm.h"
#include "remote/editors/EditorForm.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Dialogs = QuietDialogs;

// Resident memory of this process, in bytes.
qint64 resident()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // VmRSS is given in kilobytes: a line "VmRSS:   51200 kB" yields 51200 * 1024 = 52428800
    // bytes.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    // Without a VmRSS line, such as on a system without /proc, the result is -1, as for a file
    // that would not open.
    return -1;
}

// Under the address sanitizer resident memory holds shadow memory and freed
// blocks in quarantine: a bound on it says nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ResidentMeaningful = false;
#else
constexpr bool ResidentMeaningful = true;
#endif

// 1 << 20 is 1048576 bytes; the memory bounds below are multiples of it.
constexpr qint64 MB = 1 << 20;

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed open ends only this helper, not the test: the fixture's test is marked failed and
    // the caller carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A single-colour picture, so each fixture stays small in whichever BMP encoding is chosen.
QByteArray flatPicture(QSize size, QColor colour, bmptest::Kind kind)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return bmptest::encode(img, kind);
}

class HostileSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both temporary directories must exist before a skin is written or ports are searched.
        ASSERT_TRUE(skinDir.isValid() && portDir.isValid());
        // The port directory is empty, so the search finds no ports at all.
        qputenv("QOR_PORT_DIR", portDir.path().toLocal8Bit());  // no ports at all
    }
    RemoteProgram::Start start(const QString& skinFile)
    {
        // Each start builds a new program, which replaces any earlier one; the fixture's dialogs
        // record what it shows.
        program = std::make_unique<RemoteProgram>(dialogs, skinFile);
        return program->start({"-com", "3"}, &search);
    }
    RemoteProgram::Start start() { return start(skinDir.filePath("qor.ini")); }
    qor::editors::TEditorForm* editor(const char* formName) const { return editorWindow(formName); }

    QTemporaryDir skinDir, portDir;
    Dialogs dialogs;
    NoUnit search;
    std::unique_ptr<RemoteProgram> program;
};

// ------------------------------------------------------------- refused skins

struct Refused {
    const char* name;
    // The spoil runs after testskin::write, so it overwrites or extends one file of an otherwise
    // good skin.
    std::function<void(const QString& dir)> spoil;  // after the good test skin is written
};

// Gives gtest the case name when it prints a parameter.
void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class RefusedSkin : public HostileSkin, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedSkin, EndsWithTheSkinMessage)
{
    testskin::write(skinDir.path());
    GetParam().spoil(skinDir.path());
    // One message and no search form show that start-up stopped at the skin.
    EXPECT_EQ(start(), RemoteProgram::Start::BrokenSkin);
    EXPECT_EQ(dialogs.messages,
              QStringList{"Error|QOR.INI file does not exist or damaged,\nQOR resource files deleted or damaged!"});
    EXPECT_EQ(program->searchForm(), nullptr);  // nothing after the skin ran
}

QByteArray cutInHalf(const QByteArray& file)
{
    // Bytes 10 and 11 are the low half of the BMP header's little-endian pixel-data offset. With
    // an offset of 1078 and a file of 2078 bytes, 1578 bytes are kept, half the pixels.
    const int offset = int(uchar(file[10]) | uchar(file[11]) << 8);
    return file.left(offset + (file.size() - offset) / 2);
}

QByteArray pixelsPastTheEnd(QByteArray file)
{
    // Writes the file's size plus 100 into the four offset bytes, low byte first, so the pixels
    // would start beyond the file.
    const quint32 past = quint32(file.size() + 100);
    for (int i = 0; i < 4; ++i)
        file[10 + i] = char((past >> (8 * i)) & 0xFF);
    return file;
}

// The good skin's main pictures are 800 by 400, so 799 wide or 401 high is another size.
const QSize MainSize(800, 400);

INSTANTIATE_TEST_SUITE_P(
    Skins, RefusedSkin,
    ::testing::Values(
        Refused{"LitMainBitmapOfAnotherSize",
                [](const QString& d) {
                    put(d + "/main1.bmp", flatPicture({799, 400}, testskin::Select, bmptest::Kind::Rgb24));
                }},
        Refused{"InactiveMainBitmapOfAnotherSize",
                [](const QString& d) {
                    put(d + "/main2.bmp", flatPicture({800, 401}, testskin::Inactive, bmptest::Kind::Rgb24));
                }},
        Refused{"RunLengthMainBitmapCutShort",
                [](const QString& d) {
                    put(d + "/main0.bmp", cutInHalf(flatPicture(MainSize, testskin::Unselect, bmptest::Kind::Rle8)));
                }},
        Refused{"RunLengthPixelsPastTheEnd",
                [](const QString& d) {
                    put(d + "/main0.bmp",
                        pixelsPastTheEnd(flatPicture(MainSize, testskin::Unselect, bmptest::Kind::Rle8)));
                }},
        Refused{"RunLengthEditorBitmapCutShort",
                [](const QString& d) {
                    put(d + "/comp1.bmp", cutInHalf(flatPicture({300, 200}, testskin::Select, bmptest::Kind::Rle4)));
                }},
        Refused{"SkinFileOverOneMegabyte",
                [](const QString& d) {
                    QFile f(d + "/qor.ini");
                    ASSERT_TRUE(f.open(QIODevice::Append));
                    // Each comment line is 1024 bytes; 1025 of them add 1049600 bytes, more than
                    // 1048576 even without the rest of qor.ini.
                    const QByteArray comment = ";" + QByteArray(1022, '-') + "\n";
                    for (int i = 0; i < 1025; ++i)
                        f.write(comment);
                }}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// ------------------------------------------------------- bounded and started

TEST_F(HostileSkin, ScreenfulPresetRowsAreCutToTheWindow)
{
    QMap<QString, QString> rows;
    for (int i = 0; i < 20; ++i)
        rows[QString("Preset%1/xy").arg(i)] = "0,0,8000,8000";
    // A rectangle starting outside the window is cut to it as well.
    rows["Waitbar/xy"] = "-100,-100,20000,20000";
    testskin::write(skinDir.path(), rows);
    const qint64 before = resident();
    ASSERT_EQ(start(), RemoteProgram::Start::Ready);
    const qint64 grown = resident() - before;
    TTLQForm* w = program->mainWindow();
    for (TImageControl* row : w->presetRows)
        EXPECT_EQ(row->geometry(), QRect(QPoint(0, 0), MainSize));
    EXPECT_EQ(w->waitbar->geometry(), QRect(QPoint(0, 0), MainSize));
    EXPECT_EQ(w->presetRows[0]->picture().size(), MainSize);
    // Uncut, the rows alone take 5 GB; cut, 20 pictures of the window's size.
    if (ResidentMeaningful) {
        // Twenty window-sized pictures take 20 * 800 * 400 * 4 = 25.6 MB, under the 64 MB bound.
        EXPECT_LT(grown, 64 * MB);
    }
}

TEST_F(HostileSkin, EditorDisplayIsCutToItsWindow)
{
    // Corners are inclusive: 250,-20 to 20000,30 cut to the 300 by 200 window is x 250..299 and y
    // 0..30, so 50 by 31. The display's 20000 squared pixels at 4 bytes are 1.6 GB.
    testskin::write(skinDir.path(), {{"SubForm/disp1_position", "0,0,19999,19999"},
                                     {"CompForm/close_position", "250,-20,20000,30"}});
    ASSERT_EQ(start(), RemoteProgram::Start::Ready);
    qor::editors::TEditorForm* sub = editor("TSubForm");
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->displays.size(), 1u);
    EXPECT_EQ(sub->displays[0]->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(editor("TCompForm")->closeButton->geometry(), QRect(250, 0, 50, 31));

    TTLQForm* w = program->mainWindow();
    sub->bind(&w->model.memory.presets[0], 1);
    const qint64 before = resident();
    sub->FormShow();  // draws the display: 1.6 GB uncut
    EXPECT_EQ(sub->displays[0]->picture().size(), QSize(300, 200));
    if (ResidentMeaningful) {
        // A cut display is 300 * 200 * 4 = 240000 bytes.
        EXPECT_LT(resident() - before, 16 * MB);
    }
}

TEST_F(HostileSkin, HugeKnobSpeedStillTurnsTheKnobTheWayOfTheKey)
{
    // Ten times this speed, 2147483650, is past the largest int, 2147483647.
    testskin::write(skinDir.path(), {{"TLQForm/pot_move_velocity", "214748365"}});
    ASSERT_EQ(start(), RemoteProgram::Start::Ready);
    qor::editors::TEditorForm* comp = editor("TCompForm");
    ASSERT_NE(comp, nullptr);
    program->mainWindow()->model.memory.currentPreset = 0;  // the keys turn the selected preset's knob
    comp->bind(&program->mainWindow()->model.memory.presets[0], 10);
    comp->FormShow();
    qor::editors::EditorPot* pot = comp->pots[0];
    // Pressing and releasing takes the first knob in hand, so the keys turn it.
    comp->PotMouseDown(pot, 0);  // the knob the keys turn
    comp->PotMouseUp(pot);
    // Eleven PageDown presses are enough to reach the bottom of the knob's range.
    for (int i = 0; i < 11; ++i)
        comp->FormKeyDown(Qt::Key_PageDown);
    EXPECT_EQ(pot->position, 0);
    comp->FormKeyDown(Qt::Key_PageUp);
    EXPECT_GT(pot->position, 0);
    const int up = pot->position;
    comp->FormKeyDown(Qt::Key_Down);
    EXPECT_LT(pot->position, up);
}

// Every window takes its pictures from the one budget of the skin.
TEST_F(HostileSkin, EditorsShareTheMainWindowsPictureBudget)
{
    testskin::write(skinDir.path());
    ASSERT_EQ(start(), RemoteProgram::Start::Ready);
    // 3840000 + 40960 + 256 = 3881216 bytes for the main window; ten editors with two 300 by 200
    // pictures each add 4800000, 8681216 in all.
    const qint64 main = 3 * 800 * 400 * 4 + 320 * 32 * 4 + 8 * 8 * 4;  // three states, knob strip, marker
    const qint64 editors = 10 * 2 * 300 * 200 * 4;
    EXPECT_EQ(program->mainWindow()->skinBudget().used(), main + editors);
}

TEST_F(HostileSkin, DefaultSkinStartsWithinEightyMegabytes)
{
    ASSERT_EQ(start(QOR_DEFAULT_SKIN_DIR "/qor.ini"), RemoteProgram::Start::Ready);
    TTLQForm* w = program->mainWindow();
    w->show();
    // The window is exposed and its events run, so its pictures are painted before memory is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
    // Skipped only after the start and show are checked.
    if (!ResidentMeaningful)
        GTEST_SKIP() << "resident memory under the address sanitizer";
    // Here the whole resident size is bounded, not its growth.
    EXPECT_LT(resident(), 80 * MB);
}

} // namespace
