// File > New / Open / Save / Save as on real files in a scratch directory.
#include "config/ConfigDocument.h"
#include "config/ConfigFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qor::config;

namespace {

class ConfigDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    QString path(const QString& name) const { return dir.filePath(name); }
    void writeBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readBytes(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray recordBytes(const ConfigRecord& r)
    {
        return QByteArray(reinterpret_cast<const char*>(r.data()), ConfigRecord::Size);
    }

    QTemporaryDir dir;
    QString previous;
    ConfigDocument doc;
    ModelConfigUi ui;
};

}  // namespace

// With no "tlq.cfg" in the scratch directory, New gives exactly the default record, the untitled
// name and title, and turns modifyPreset on in the controls.
TEST_F(ConfigDocumentTest, NewSetsUntitledTitleAndDefaults)
{
    doc.newConfiguration(ui);
    EXPECT_EQ(doc.currentFileName, "NoName.tlq");
    EXPECT_EQ(ui.title, "REZorerove - Configuration - NoName.tlq");
    EXPECT_EQ(doc.record, ConfigRecord::defaults());
    EXPECT_TRUE(ui.controls.modifyPreset);
}

// One "tlq.cfg" content and how many leading record bytes New is expected to take from it; a file
// longer than the record is capped at ConfigRecord::Size, so the 70-byte case expects 56.
struct DefaultFileCase {
    const char* name;
    QByteArray content;
    int overridden;  // leading bytes taken from the file
};

class DefaultFile : public ConfigDocumentTest, public ::testing::WithParamInterface<DefaultFileCase> {};

// Each expected byte is the file's byte below the overridden count and the default byte from there
// on; for "Short", bytes 0 to 4 come from the file and 5 to 55 stay default. No message box
// appears in any case.
TEST_P(DefaultFile, TlqCfgOverridesOnlyItsOwnLength)
{
    const auto c = GetParam();
    writeBytes("tlq.cfg", c.content);
    doc.newConfiguration(ui);
    const ConfigRecord def = ConfigRecord::defaults();
    for (int i = 0; i < ConfigRecord::Size; ++i) {
        // c.content[i] is read only while i < overridden, which never exceeds the content's size.
        const uint8_t want = i < c.overridden ? static_cast<uint8_t>(c.content[i]) : def.at(i);
        EXPECT_EQ(doc.record.at(i), want) << "byte " << i;
    }
    EXPECT_TRUE(ui.boxes.isEmpty());
}

// WrongMagicStillTaken shows that the defaults file is taken without the magic check that open
// applies.
INSTANTIATE_TEST_SUITE_P(
    Files, DefaultFile,
    ::testing::Values(
        DefaultFileCase{"Short", QByteArray("br\x01\x0a\x03", 5), 5},
        DefaultFileCase{"WrongMagicStillTaken", QByteArray("xy\x01\x0a\x01\x02", 6), 6},
        DefaultFileCase{"Longer", QByteArray(70, '\x01').replace(0, 4, QByteArray("br\x01\x0a", 4)), 56},
        DefaultFileCase{"Empty", QByteArray(), 0}),
    [](const auto& i) { return std::string(i.param.name); });

struct OpenCase {
    const char* name;
    QByteArray content;
    bool accepted;
};

class OpenFile : public ConfigDocumentTest, public ::testing::WithParamInterface<OpenCase> {};

// When the file is refused, one "Load" box appears and the document shows the untitled name and
// the default record.
TEST_P(OpenFile, MagicDecides)
{
    const auto c = GetParam();
    writeBytes("a.tlq", c.content);
    ui.openFileName = path("a.tlq");
    EXPECT_EQ(doc.open(ui), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(doc.currentFileName, path("a.tlq"));
        EXPECT_EQ(ui.title, "REZorerove - Configuration - " + path("a.tlq"));
        EXPECT_TRUE(ui.boxes.isEmpty());
    } else {
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_EQ(ui.boxes[0].text, "Wrong File Format\nUse default Configuration");
        EXPECT_EQ(ui.boxes[0].caption, "Load");
        EXPECT_EQ(doc.currentFileName, "NoName.tlq");
        EXPECT_EQ(doc.record, ConfigRecord::defaults());
    }
}

// Only the first two bytes decide: 56 zeros, the ChipCardMagic bytes, an empty file and a lone "b"
// are refused, while "br" alone is accepted.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenFile,
    ::testing::Values(OpenCase{"FiftySixZeros", QByteArray(56, '\0'), false},
                      OpenCase{"ChipCardMagic", QByteArray("\x66\x99\x01\x0a", 4), false},
                      OpenCase{"Empty", QByteArray(), false}, OpenCase{"OnlyB", QByteArray("b"), false},
                      OpenCase{"TwoBytesBr", QByteArray("br"), true},
                      OpenCase{"Full", QByteArray("br\x01\x0a", 4) + QByteArray(52, '\0'), true}),
    [](const auto& i) { return std::string(i.param.name); });

// A file shorter than the record is padded with zeros, so "br" alone reads as version 0.0 with
// bytes 2 to 55 zero, and modifyPreset stays off, unlike after New.
TEST_F(ConfigDocumentTest, TwoByteBrFileIsVersion00WithZeros)
{
    writeBytes("a.tlq", "br");
    ASSERT_TRUE(doc.openFile(path("a.tlq"), ui));
    EXPECT_EQ(doc.record.versionMajor(), 0);
    EXPECT_EQ(doc.record.versionMinor(), 0);
    for (int i = 2; i < 56; ++i)
        EXPECT_EQ(doc.record.at(i), 0);
    EXPECT_FALSE(ui.controls.modifyPreset);
}

// Save writes whatever magic the record holds, but open refuses any file that does not start with
// "br", so a record saved with 0x66 0x99 cannot be opened again.
TEST_F(ConfigDocumentTest, ChipCardRecordSavedIsRefusedByOpen)
{
    doc.newConfiguration(ui);
    doc.record.set(0, 0x66);
    doc.record.set(1, 0x99);
    ui.saveFileName = path("card.tlq");
    ASSERT_TRUE(doc.save(ui));
    EXPECT_EQ(readBytes("card.tlq").left(2), QByteArray("\x66\x99", 2));
    ConfigDocument other;
    EXPECT_FALSE(other.openFile(path("card.tlq"), ui));
    EXPECT_EQ(ui.boxes.back().text, "Wrong File Format\nUse default Configuration");
}

// The file is version 1.0 with bytes 20 to 24 at 0xF6 and bytes 25 to 55 at 0x11; opening shows
// every level as 0, and saving writes version 1.10 with bytes 20 to 55 all zero.
TEST_F(ConfigDocumentTest, Version10FileIsSavedAs110WithZeroLevels)
{
    QByteArray bytes("br\x01\x00", 4);
    bytes += QByteArray(16, '\0') + QByteArray(5, '\xF6') + QByteArray(31, '\x11');
    writeBytes("old.tlq", bytes);
    ASSERT_TRUE(doc.openFile(path("old.tlq"), ui));
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(ui.controls.level[n], 0);
    // Save has no name from a dialog here, so it writes back to the opened path, old.tlq.
    ASSERT_TRUE(doc.save(ui));
    const QByteArray saved = readBytes("old.tlq");
    ASSERT_EQ(saved.size(), 56);
    EXPECT_EQ(saved[2], 1);
    EXPECT_EQ(saved[3], 10);
    EXPECT_EQ(saved.mid(20), QByteArray(36, '\0'));
}

// The first Save of an untitled document opens Save as once; the second reuses the chosen path
// without a new dialog and collects meterMode = 1 into byte 10.
TEST_F(ConfigDocumentTest, SaveUntitledAsksOnceThenWritesToChosenPath)
{
    doc.newConfiguration(ui);
    ui.saveFileName = path("x.tlq");
    ASSERT_TRUE(doc.save(ui));
    EXPECT_EQ(ui.saveDialogs, 1);
    EXPECT_EQ(doc.currentFileName, path("x.tlq"));
    EXPECT_EQ(ui.title, "REZorerove - Configuration - " + path("x.tlq"));
    ui.controls.meterMode = 1;
    ASSERT_TRUE(doc.save(ui));
    EXPECT_EQ(ui.saveDialogs, 1);
    EXPECT_EQ(readBytes("x.tlq")[10], 1);
}

// openFileName and saveFileName are left empty, which the test UI treats as cancelled dialogs;
// both calls return false and show no box.
TEST_F(ConfigDocumentTest, CancelledDialogsChangeNothing)
{
    doc.newConfiguration(ui);
    const ConfigRecord before = doc.record;
    EXPECT_FALSE(doc.open(ui));
    EXPECT_FALSE(doc.saveAs(ui));
    EXPECT_EQ(doc.record, before);
    EXPECT_EQ(doc.currentFileName, "NoName.tlq");
    EXPECT_TRUE(ui.boxes.isEmpty());
}

// An accepted file is opened first, so a failed open would show up as a change of name or record;
// a missing file and a directory each fail with a "Load" box.
TEST_F(ConfigDocumentTest, UnreadableFileGetsStopBoxAndChangesNothing)
{
    writeBytes("good.tlq", QByteArray("br\x01\x0a\x01", 5));
    ASSERT_TRUE(doc.openFile(path("good.tlq"), ui));
    const ConfigRecord before = doc.record;
    QDir().mkdir(path("folder.tlq"));
    for (const QString& bad : {path("missing.tlq"), path("folder.tlq")}) {
        EXPECT_FALSE(doc.openFile(bad, ui));
        EXPECT_EQ(ui.boxes.back().caption, "Load");
        EXPECT_EQ(doc.currentFileName, path("good.tlq"));
        EXPECT_EQ(doc.record, before);
    }
}

// Saving into a directory that does not exist fails with a "Save" box, and the edited meterMode is
// not taken into doc.record.
TEST_F(ConfigDocumentTest, FailedSaveKeepsOldFileNameAndRecord)
{
    writeBytes("good.tlq", QByteArray("br\x01\x0a", 4));
    ASSERT_TRUE(doc.openFile(path("good.tlq"), ui));
    const ConfigRecord before = doc.record;
    ui.saveFileName = path("no/such/dir/x.tlq");
    ui.controls.meterMode = 1;
    EXPECT_FALSE(doc.saveAs(ui));
    ASSERT_FALSE(ui.boxes.isEmpty());
    EXPECT_EQ(ui.boxes.back().caption, "Save");
    EXPECT_EQ(doc.currentFileName, path("good.tlq"));
    EXPECT_EQ(doc.record, before);
}

// Makes the scratch directory read-only for its owner so that writing keep.tlq fails; the probe
// file tells whether the process can write there anyway.
TEST_F(ConfigDocumentTest, FailedSaveLeavesPreviousFileIntact)
{
    const QByteArray old = QByteArray("br\x01\x0a", 4) + QByteArray(52, '\x01');
    writeBytes("keep.tlq", old);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool canStillWrite = QFile(path("probe")).open(QIODevice::WriteOnly);  // root ignores modes
    ASSERT_TRUE(doc.openFile(path("keep.tlq"), ui));
    const bool saved = doc.save(ui);
    // Write permission is restored before any skip or check, so the directory can still be deleted
    // on every path.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (canStillWrite)
        GTEST_SKIP() << "running with permission to write anywhere";
    EXPECT_FALSE(saved);
    // A failed save leaves the old 56 bytes of the file untouched.
    EXPECT_EQ(readBytes("keep.tlq"), old);
}
