/*
 * Tests a reader and writer of INI-style profile files through a fixture that writes raw bytes
 * into a temporary folder and reads them back. Reads are checked for case-blind lookup of sections
 * and keys, defaults, trimming, quotes, comments, a byte order mark, a size limit and a cut at
 * 2047 characters. Writes must change only the line or section they need, follow the file's line
 * ends, refuse text that would break the layout, and leave the old file byte for byte when writing
 * fails.
 */
#include "support/ProfileFile.h"
#include "tests/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using qor::ProfileFile;

namespace {

class ProfileFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Names a file inside the fixture's temporary folder, qor.ini unless told otherwise.
    QString path(const char* name = "qor.ini") const { return dir.filePath(QString::fromLatin1(name)); }

    // Writes the bytes exactly, replacing any earlier file; QFile closes as it goes out of scope.
    void put(const QByteArray& bytes, const char* name = "qor.ini") const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray get(const char* name = "qor.ini") const
    {
        QFile f(path(name));
        // A file that cannot be opened reads as "<missing>", so it cannot pass for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// CRLF lines with a comment, a padded key and value, hex in both 0x and $ notation, an empty and a
// quoted value, a commented-out key, a blank line and a lower-case section header.
const QByteArray kSkin =
    "; hand-written skin\r\n"
    "[TLQForm]\r\n"
    "Version=1.25\r\n"
    "  BMP_Unselect = main0.bmp  \r\n"
    "pot_move_velocity=0x10\r\n"
    "empty=\r\n"
    "quoted=\"  a b  \"\r\n"
    ";pot_bmp=commented.bmp\r\n"
    "\r\n"
    "[warnings]\r\n"
    "agc=0\r\n"
    "Delay=$1F\r\n"
    "Phase=-7\r\n"
    "bad=12abc\r\n"
    "[Device0]\r\n"
    "xy=57,19,96,49\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected; // with default "<def>"
};

TEST_F(ProfileFileTest, ReadsStringsIgnoringCaseWithDefaults)
{
    put(kSkin);
    ProfileFile p(path());
    const ReadCase cases[] = {
        {"TLQForm", "version", "1.25"},
        {"tlqform", "VERSION", "1.25"},
        {"TLQFORM", "bmp_unselect", "main0.bmp"}, // blanks around key and value go
        {"TLQForm", "empty", ""},                 // present but empty is not the default
        {"TLQForm", "quoted", "  a b  "},         // one pair of quotes is stripped
        {"TLQForm", "pot_bmp", "<def>"},          // comment lines are no keys
        {"TLQForm", "missing", "<def>"},
        {"NoSuchSection", "version", "<def>"},
        {"Warnings", "AGC", "0"},
        {"Device0", "XY", "57,19,96,49"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.readString(c.section, c.key, "<def>"), QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;
}

TEST_F(ProfileFileTest, ReadsIntegersInDecimalAndHex)
{
    put(kSkin);
    ProfileFile p(path());
    // 0x10 reads as 16, and $1F below as 31.
    EXPECT_EQ(p.readInt("TLQForm", "pot_move_velocity", 1), 16);
    EXPECT_EQ(p.readInt("Warnings", "delay", 1), 31);
    EXPECT_EQ(p.readInt("Warnings", "phase", 1), -7);
    // "12abc" is no number, so the default comes back, as for an empty or missing value.
    EXPECT_EQ(p.readInt("Warnings", "bad", 5), 5);
    EXPECT_EQ(p.readInt("TLQForm", "empty", 9), 9);
    EXPECT_EQ(p.readInt("TLQForm", "nothing", 9), 9);
}

TEST(ProfileParseInt, Table)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},          {"42", true, 42},         {" 42 ", true, 42},
        {"-42", true, -42},      {"+7", true, 7},          {"0x10", true, 16},
        {"0X1f", true, 31},      {"$10", true, 16},        {"$ffffffff", true, -1},
        {"-$10", true, -16},     {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0}, {"0x100000000", false, 0}, {"", false, 0},
        {"abc", false, 0},       {"12abc", false, 0},      {"1 2", false, 0},
        {"0x", false, 0},        {"$", false, 0},          {"-", false, 0},
        {"1.5", false, 0},
    };
    // "$ffffffff" gives -1, so hex fills 32 bits as two's complement, while decimal 2147483648 and
    // hex 0x100000000 overflow and fail; a sign or prefix with no digits fails too.
    for (const auto& c : cases) {
        // Preset to 12345; the value is compared only where parsing succeeds, so what a failure
        // leaves behind is not pinned.
        int v = 12345;
        EXPECT_EQ(ProfileFile::parseInt(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(ProfileFileTest, MissingFileGivesDefaults)
{
    ProfileFile p(path("none.ini"));
    EXPECT_FALSE(p.exists());
    EXPECT_EQ(p.readString("TLQForm", "bmp_select", "-"), "-");
    EXPECT_EQ(p.readInt("TLQForm", "pot_move_velocity", 1), 1);
}

TEST_F(ProfileFileTest, FileOverTheSizeLimitIsNotRead)
{
    // 10 + 12 + 102 = 124 bytes; the limits come from text.size(), so 124 just fits and 123 is one
    // byte over.
    const QByteArray text = "[TLQForm]\nversion=1.5\n;" + QByteArray(100, 'x') + "\n";
    put(text);
    struct Case {
        qint64 limit;
        bool tooLarge;
        const char* version;
    } cases[] = {
        {0, false, "1.5"},                        // no limit
        {text.size(), false, "1.5"},              // just fits
        {text.size() - 1, true, "<def>"},         // one byte over: reads as empty
    };
    for (const auto& c : cases) {
        // A limit of 0 means no limit.
        ProfileFile ini(path(), c.limit);
        EXPECT_EQ(ini.tooLarge(), c.tooLarge) << c.limit;
        EXPECT_EQ(ini.readString("TLQForm", "version", "<def>"), c.version) << c.limit;
        if (c.tooLarge) {
            // A file too large to read is also not written, so its content cannot be lost.
            EXPECT_FALSE(ini.writeInt("Warnings", "AGC", 0));
            EXPECT_EQ(get(), text);  // untouched
        }
    }
}

TEST_F(ProfileFileTest, LfOnlyFileAndFirstSectionWins)
{
    // LF-only lines; [A] and [a] are the same section and the first one wins.
    put("[A]\nk=1\n[b]\nk=2\n[a]\nk=3\nonly=4\n");
    ProfileFile p(path());
    EXPECT_EQ(p.readInt("a", "k", 0), 1);
    EXPECT_EQ(p.readInt("B", "K", 0), 2);
    EXPECT_EQ(p.readInt("A", "only", 0), 0); // a repeated section is not searched
}

TEST_F(ProfileFileTest, ByteOrderMarkDoesNotHideFirstSection)
{
    // UTF-8 byte order mark in front of the first section header.
    put("\xEF\xBB\xBF[TLQForm]\r\nversion=2.0\r\n");
    EXPECT_EQ(ProfileFile(path()).readString("TLQForm", "version", "0.0"), "2.0");
}

TEST_F(ProfileFileTest, LongValuesAreCutAt2047)
{
    const QByteArray longValue(3000, 'x');
    // One value of 3000 characters and one of exactly 2047.
    put("[S]\nlong=" + longValue + "\nok=" + QByteArray(2047, 'y') + "\n");
    ProfileFile p(path());
    EXPECT_EQ(p.readString("S", "long", "").size(), 2047);
    EXPECT_EQ(p.readString("S", "ok", ""), QString(2047, QLatin1Char('y')));
}

TEST_F(ProfileFileTest, PathIsFixedAtConstruction)
{
    put("[S]\nk=1\n");
    const QString old = QDir::currentPath();
    // The relative name is resolved against the current folder at construction.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ProfileFile p("qor.ini");
    QTemporaryDir other;
    ASSERT_TRUE(QDir::setCurrent(other.path()));
    // The write goes to the first folder although the current folder has changed.
    EXPECT_TRUE(p.writeInt("Warnings", "Delay", 0));
    p.reload();
    // After reading the file again, the earlier key has survived the write.
    EXPECT_EQ(p.readInt("S", "k", 0), 1);
    EXPECT_FALSE(QFileInfo::exists(other.filePath("qor.ini")));
    QDir::setCurrent(old);
    EXPECT_TRUE(get().contains("Delay=0"));
}

// Writing one key changes only what it must; everything else stays byte for byte.
TEST_F(ProfileFileTest, WriteKeepsTheRestOfTheFile)
{
    // Each case pins the whole file after one write: a replaced value keeps its key spelling,
    // spacing and line end, a new key goes after the last key of its section and before a blank
    // line, a new section follows a blank line in the file's line-end style, and a new file uses
    // CRLF.
    struct Case {
        const char* name;
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    } cases[] = {
        {"replace value, CRLF kept, key spelling kept",
         "; c\r\n[warnings]\r\nagc=1\r\n  DELAY = 1 \r\nPhase=1\r\n",
         "Warnings", "Delay", "0",
         "; c\r\n[warnings]\r\nagc=1\r\n  DELAY = 0 \r\nPhase=1\r\n"},
        {"add key at the end of its section, before the blank line",
         "[Warnings]\r\nAGC=1\r\n\r\n[Other]\r\nx=1\r\n",
         "warnings", "Delay", "0",
         "[Warnings]\r\nAGC=1\r\nDelay=0\r\n\r\n[Other]\r\nx=1\r\n"},
        {"add key to a last line without a line end",
         "[Warnings]\nAGC=1",
         "Warnings", "Phase", "0",
         "[Warnings]\nAGC=1\nPhase=0"},
        {"add section to LF file",
         "[TLQForm]\nversion=1.0\n",
         "Warnings", "Delay", "0",
         "[TLQForm]\nversion=1.0\n\n[Warnings]\nDelay=0\n"},
        {"add section after a last line without line end",
         "[TLQForm]\r\nversion=1.0",
         "Warnings", "AGC", "0",
         "[TLQForm]\r\nversion=1.0\r\n\r\n[Warnings]\r\nAGC=0\r\n"},
        {"new file",
         "",
         "Basics", "Password", "abc",
         "[Basics]\r\nPassword=abc\r\n"},
        {"commented-out key is not replaced",
         "[Warnings]\n;Delay=1\n",
         "Warnings", "Delay", "0",
         "[Warnings]\n;Delay=1\nDelay=0\n"},
    };
    for (const auto& c : cases) {
        put(c.before);
        ProfileFile p(path());
        ASSERT_TRUE(p.writeString(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(get(), c.after) << c.name;
        // A fresh reader must find the written value, so the new line also parses.
        EXPECT_EQ(ProfileFile(path()).readString(c.section, c.key, "<def>"), c.value) << c.name;
    }
}

TEST_F(ProfileFileTest, WriteCreatesMissingFile)
{
    ProfileFile p(path("TLQ.ini"));
    ASSERT_TRUE(p.writeInt("Basics", "n", 5));
    EXPECT_EQ(get("TLQ.ini"), QByteArray("[Basics]\r\nn=5\r\n"));
    // The same object sees its own write without a reload.
    EXPECT_EQ(p.readInt("basics", "N", 0), 5);
}

TEST_F(ProfileFileTest, WriteRejectsValuesThatWouldBreakTheFile)
{
    const QByteArray before = "[Warnings]\r\nAGC=1\r\n";
    put(before);
    ProfileFile p(path());
    // A line break in a value, a bracket in a section name, an equals sign in a key and an empty
    // key are each refused.
    EXPECT_FALSE(p.writeString("Warnings", "AGC", "0\r\n[Evil]"));
    EXPECT_FALSE(p.writeString("War]nings", "AGC", "0"));
    EXPECT_FALSE(p.writeString("Warnings", "A=B", "0"));
    EXPECT_FALSE(p.writeString("Warnings", "", "0"));
    EXPECT_EQ(get(), before);
}

TEST_F(ProfileFileTest, FailedWriteKeepsOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QByteArray before = "[Warnings]\r\nAGC=1\r\n";
    put(before);
    ProfileFile p(path());
    // Write permission is taken from the folder, then given back before the checks so the
    // temporary folder can be removed.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool ok = p.writeInt("Warnings", "AGC", 0);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(p.errorString().isEmpty());
    EXPECT_EQ(get(), before);
    // Only the original file remains; no partial file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A disk that fills up mid-write (a file size limit stands in for it; it holds
// for root as well).
TEST_F(ProfileFileTest, WriteThatRunsOutOfSpaceKeepsOldFile)
{
    const QByteArray before = "[Warnings]\r\nAGC=1\r\n";
    put(before);
    ProfileFile p(path());
    bool ok = true;
    {
        // Files may grow to at most 8 bytes while limit lives, so a 200-character value cannot be
        // written; the limit ends with the block before the checks.
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.active());
        ok = p.writeString("Warnings", "AGC", QString(200, QLatin1Char('0')));
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(get(), before);
    // The object still reads the old value after the failed write.
    EXPECT_EQ(p.readInt("Warnings", "AGC", 5), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ProfileFileTest, WriteIntoMissingFolderFails)
{
    // A write into a folder that does not exist fails with a reason.
    ProfileFile p(path("nodir/qor.ini"));
    EXPECT_FALSE(p.writeInt("Warnings", "AGC", 0));
    EXPECT_FALSE(p.errorString().isEmpty());
}

} // namespace
