// Disk files: formats, the incoming checks with their messages, and bad files.
#include "RecordingUi.h"
#include "tests/FileSizeLimit.h"

#include "link/Comm.h"
#include "link/UnitSession.h"
#include "link/LinkGate.h"
#include "presets/Crc16.h"
#include "presets/NameRanking.h"
#include "presets/PresetFiles.h"
#include "presets/PresetTransfers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qor;

namespace {

// Gate closed: file transfers never need the unit, and activation sends nothing.
struct FileRig {
    // Removed with the rig, so every test writes its files into a fresh, empty folder.
    QTemporaryDir dir;
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    LinkGate gate{comm};
    PresetMemory memory;
    RecordingUi ui;
    UnitOperations ops{gate, memory, ui};
    PresetTransfers transfers{ops};

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// ASSERT_TRUE in a void helper returns only from this helper, so a failed open leaves the file
// unwritten and the test goes on to fail its own checks.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, which makes size and content checks fail rather
    // than stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An all-presets file with named presets and correct checksums.
PresetMemory sampleMemory()
{
    PresetMemory m;
    // Each record gets its own name and module word, so a record loaded into the wrong place shows
    // up as a difference.
    for (int i = 0; i < ImageRecords; ++i) {
        m.presets[i].setName("Preset " + std::to_string(i));
        m.presets[i].setModuleWord(7, 0x10000A00u + static_cast<uint32_t>(i));
    }
    m.setHolderText("Studio 4");
    // Runs after every name and word is set, so the stored checksums cover the final contents and
    // the image loads without messages.
    UpdateChecksums(m);
    return m;
}

// `offset` is the start of a 128-byte record in the file; only that record is changed, so the rest
// of the file stays as encoded.
void breakRecord(QByteArray& file, int offset) { file[offset + 0x14] = 3; } // input no longer first

} // namespace

TEST(PresetFiles, SizesAndLayout)
{
    const PresetMemory m = sampleMemory();
    const QByteArray all = encodeAllPresets(m);
    const QByteArray card = encodeCardPresets(m);
    // 16 header bytes plus 100 records of 128 bytes make 12816; the card file is 48 header bytes
    // plus 6 records, 816.
    ASSERT_EQ(all.size(), 12816);
    ASSERT_EQ(card.size(), 816);
    EXPECT_EQ(encodeSinglePreset(m.presets[5]).size(), 128);
    EXPECT_EQ(all.left(4), QByteArray::fromHex("19010120"));
    // Record n starts at 16 + 128 * n, so record 1 follows record 0 at offset 144.
    EXPECT_EQ(all.mid(16 + 128, 128), encodeSinglePreset(m.presets[1]));
    EXPECT_EQ(card.mid(16, 8), QByteArray("Studio 4"));
    // Card records start at 48 and hold presets from record 100 on, so record 102 is at 48 + 2 *
    // 128.
    EXPECT_EQ(card.mid(48 + 256, 128), encodeSinglePreset(m.presets[102]));
}

TEST(PresetFiles, DialogFiltersInOrder)
{
    EXPECT_EQ(presetFileDialogFilters(),
              (QStringList{"QOR-digital Preset File (*.qor)", "QOR-digital Smartcard Preset File (*.qsm)",
                           "QOR-digital Single Preset File (*.qsp)"}));
}

TEST(FileTransfers, RoundTripsEveryFormat)
{
    FileRig rig;
    rig.memory = sampleMemory();
    rig.memory.currentPreset = 7;
    const PresetMemory saved = rig.memory;
    const struct { const char* name; PresetFileKind kind; int size; } files[] = {
        {"all.qor", PresetFileKind::AllPresets, 12816},
        {"card.qsm", PresetFileKind::CardPresets, 816},
        {"one.qsp", PresetFileKind::SinglePreset, 128}};
    for (const auto& f : files) {
        ASSERT_TRUE(rig.transfers.SaveFile(rig.path(f.name), f.kind));
        EXPECT_EQ(readFile(rig.path(f.name)).size(), f.size) << f.name;
    }
    FileRig other;
    // Same current preset as the saver, so the single-preset file goes back into record 7.
    other.memory.currentPreset = 7;
    for (const auto& f : files) ASSERT_TRUE(other.transfers.LoadFile(rig.path(f.name), f.kind)) << f.name;
    EXPECT_TRUE(other.ui.messages.empty()) << other.ui.texts().join('|').toStdString();
    EXPECT_EQ(other.memory.presets, saved.presets);
    EXPECT_EQ(other.memory.internalHeader, saved.internalHeader);
    EXPECT_EQ(other.memory.cardHeader, saved.cardHeader);
    EXPECT_EQ(other.memory.holderName, saved.holderName);
}

TEST(FileTransfers, DialogFilterChoosesTheFormatAndCancelDoesNothing)
{
    FileRig rig;
    rig.memory = sampleMemory();
    // Each choice is a path and a filter index; the empty path in the second choice stands for a
    // cancelled dialog.
    rig.ui.fileChoices = {{rig.path("x.qor"), 2}, {QString(), 1}};
    EXPECT_TRUE(rig.transfers.SaveToDisk());
    // Filter choice 2 writes the 816-byte card format even though the name ends in .qor.
    EXPECT_EQ(readFile(rig.path("x.qor")).size(), 816); // the filter, not the extension
    EXPECT_FALSE(rig.transfers.SaveToDisk());
    EXPECT_TRUE(rig.ui.messages.empty());
}

struct BadFileCase {
    const char* what;
    // Builds the file content; a null array means no file is written at all, which gives the
    // missing-file case.
    QByteArray (*content)();
    PresetFileKind kind;
    const char* message;
};
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.what; }

class BadFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFileTest, RefusedWithMessageAndImageUnchanged)
{
    FileRig rig;
    rig.memory = sampleMemory();
    rig.memory.currentPreset = 3;
    const PresetMemory before = rig.memory;
    const QString file = rig.path("bad.bin");
    const QByteArray content = GetParam().content();
    // QByteArray() is null and skips the write, while QByteArray("") is empty but not null, so the
    // empty single-preset case still gets a zero-length file.
    if (!content.isNull()) writeFile(file, content);
    EXPECT_FALSE(rig.transfers.LoadFile(file, GetParam().kind));
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text, QString::fromLatin1(GetParam().message));
    EXPECT_EQ(rig.ui.messages[0].caption, "QOR");
    EXPECT_EQ(rig.ui.messages[0].icon, TransferUi::Icon::Error);
    // The whole image must stay as it was: a refused file changes no preset, header or holder
    // name.
    EXPECT_EQ(rig.memory.presets, before.presets);
    EXPECT_EQ(rig.memory.holderName, before.holderName);
    EXPECT_EQ(rig.memory.internalHeader, before.internalHeader);
    EXPECT_EQ(rig.memory.cardHeader, before.cardHeader);
}

const char* const kInvalidFile = "Invalid Preset Data File.";
// A padded single preset of the all-presets size is still refused, so size alone does not pass;
// the missing-file case gets the read error and every other case the invalid-file text.
const BadFileCase badFiles[] = {
    {"missing file", [] { return QByteArray(); }, PresetFileKind::AllPresets,
     "Error reading file.\nPath not existing or file has read protection enabled."},
    {"single preset under filter 1", [] { return encodeSinglePreset(sampleMemory().presets[4]).leftJustified(12816, 0); },
     PresetFileKind::AllPresets, kInvalidFile},
    {"all-presets file cut short", [] { return encodeAllPresets(sampleMemory()).left(12815); },
     PresetFileKind::AllPresets, kInvalidFile},
    {"card file cut short after the name", [] { return encodeCardPresets(sampleMemory()).left(48); },
     PresetFileKind::CardPresets, kInvalidFile},
    {"card file with wrong magic", [] { auto f = encodeCardPresets(sampleMemory()); f[0] = 0; return f; },
     PresetFileKind::CardPresets, kInvalidFile},
    {"empty single preset", [] { return QByteArray(""); }, PresetFileKind::SinglePreset, kInvalidFile},
    {"single preset of 127 bytes", [] { return encodeSinglePreset(sampleMemory().presets[0]).left(127); },
     PresetFileKind::SinglePreset, kInvalidFile},
};
INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(badFiles));

TEST(FileTransfers, ZeroCrcFileWarnsOnceAndStillReplacesInvalidPresets)
{
    FileRig rig;
    QByteArray file = encodeAllPresets(sampleMemory());
    // Zeroing bytes 12 to 15 gives the file a zero checksum, which loads with a single warning
    // instead of a checksum error.
    for (int i = 12; i < 16; ++i) file[i] = 0;
    breakRecord(file, 16 + DisplayToRecord(61) * 128);
    writeFile(rig.path("old.qor"), file);
    ASSERT_TRUE(rig.transfers.LoadFile(rig.path("old.qor"), PresetFileKind::AllPresets));
    ASSERT_EQ(rig.ui.texts(), QStringList{"Preset file contains no error detection checkworks."});
    EXPECT_EQ(rig.ui.messages[0].icon, TransferUi::Icon::Warning);
    // The broken record is still replaced by a default named after its display number.
    EXPECT_EQ(rig.memory.presets[DisplayToRecord(61)].name(), "PRESET 62");
}

TEST(FileTransfers, WrongAreaCrcReportsAndStillLoadsWithPresetWarningsFrom51)
{
    FileRig rig;
    QByteArray file = encodeAllPresets(sampleMemory());
    // Two broken records, at display positions 11 and 61, to show which of them get a message.
    breakRecord(file, 16 + DisplayToRecord(11) * 128);
    breakRecord(file, 16 + DisplayToRecord(61) * 128);
    writeFile(rig.path("bad.qor"), file);
    ASSERT_TRUE(rig.transfers.LoadFile(rig.path("bad.qor"), PresetFileKind::AllPresets));
    // The area checksum error comes first; after it, only the preset at display 61 is reported,
    // while the one at 11 is replaced without a message.
    EXPECT_EQ(rig.ui.texts(),
              (QStringList{"Invalid Preset File Checksum.", "Preset 62 is invalid - set to default!"}));
    EXPECT_EQ(rig.ui.messages[0].icon, TransferUi::Icon::Error);
    EXPECT_EQ(rig.ui.messages[1].icon, TransferUi::Icon::Warning);
    EXPECT_EQ(rig.memory.presets[DisplayToRecord(11)].name(), "PRESET 12");
    EXPECT_EQ(rig.memory.presets[DisplayToRecord(61)].name(), "PRESET 62");
    // An untouched record keeps its loaded name; sampleMemory named it after its record index, so
    // DisplayToRecord(10) is record 20.
    EXPECT_EQ(rig.memory.presets[DisplayToRecord(10)].name(), "Preset 20");
    EXPECT_EQ(rig.ui.presetListShown, 1);
}

TEST(FileTransfers, CardFileChecksAndRenamesByLetter)
{
    FileRig rig;
    QByteArray file = encodeCardPresets(sampleMemory());
    breakRecord(file, 48 + 256); // card preset B
    writeFile(rig.path("c.qsm"), file);
    ASSERT_TRUE(rig.transfers.LoadFile(rig.path("c.qsm"), PresetFileKind::CardPresets));
    // Card messages name the preset by letter, and the area checksum message has its own card
    // wording.
    EXPECT_EQ(rig.ui.texts(),
              (QStringList{"Invalid Smartcard Preset File Checksum.", "Preset B is invalid - set to default!"}));
    EXPECT_EQ(rig.memory.presets[102].name(), "PRESET B");
    EXPECT_EQ(rig.memory.holderText(), "Studio 4");
}

TEST(FileTransfers, SinglePresetTargetsAndNames)
{
    // With no current preset (-1) the file goes to record 0; otherwise it goes into the current
    // record, and the default name follows that record's display label, such as record 1 becoming
    // PRESET 51.
    const struct { int current; int target; const char* name; } cases[] = {
        {-1, 0, "PRESET 1"}, {0, 0, "PRESET 1"}, {1, 1, "PRESET 51"}, {6, 6, "PRESET 4"}, {102, 102, "PRESET B"}};
    for (const auto& c : cases) {
        FileRig rig;
        QByteArray file = encodeSinglePreset(sampleMemory().presets[9]);
        breakRecord(file, 0);
        writeFile(rig.path("p.qsp"), file);
        rig.memory.currentPreset = c.current;
        ASSERT_TRUE(rig.transfers.LoadFile(rig.path("p.qsp"), PresetFileKind::SinglePreset));
        EXPECT_EQ(rig.ui.texts(), QStringList{"Preset is invalid - set to default!"});
        EXPECT_EQ(rig.memory.presets[c.target].name(), c.name) << c.current;
    }
}

TEST(FileTransfers, SingleSaveWithoutCurrentPresetWarnsAndWritesPresetOne)
{
    FileRig rig;
    rig.memory = sampleMemory();
    ASSERT_TRUE(rig.transfers.SaveFile(rig.path("one.qsp"), PresetFileKind::SinglePreset));
    // No preset is current in this image, so the save warns and writes record 0.
    EXPECT_EQ(rig.ui.texts(), QStringList{"No preset activated.\n Saving Preset 1."});
    EXPECT_EQ(readFile(rig.path("one.qsp")), encodeSinglePreset(rig.memory.presets[0]));
}

TEST(FileTransfers, FailedSaveReportsAndKeepsTheOldFile)
{
    FileRig rig;
    rig.memory = sampleMemory();
    const qor::JobResult result = rig.transfers.SaveFile(rig.path("no/such/dir/x.qor"), PresetFileKind::AllPresets);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(rig.ui.texts(), QStringList{"Error writing file.\nPath not existing or file has read protection enabled."});
    EXPECT_EQ(result.text, rig.ui.texts().back());

    // The target is a folder: nothing can be renamed over it, and what is there stays.
    QDir(rig.dir.path()).mkpath("taken.qor/inner");
    rig.ui.clear();
    // A folder in the target's place makes the save fail with one message.
    EXPECT_FALSE(rig.transfers.SaveFile(rig.path("taken.qor"), PresetFileKind::AllPresets));
    EXPECT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_TRUE(QDir(rig.path("taken.qor/inner")).exists());
    // No temporary file is left behind.
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files).size(), 0);
}

// A disk that fills up part way through the save (a file size limit stands in for it,
// and holds for root as well): the save fails and the old backup stays whole.
TEST(FileTransfers, SaveThatRunsOutOfSpaceKeepsTheOldFile)
{
    FileRig rig;
    const QByteArray before(12816, 'o');
    writeFile(rig.path("backup.qor"), before);
    rig.memory = sampleMemory();

    bool saved = true;
    {
        // Scoped so the limit ends before the checks below read the files back; 4096 is below the
        // 12816 bytes the save needs.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        saved = rig.transfers.SaveFile(rig.path("backup.qor"), PresetFileKind::AllPresets).ok;
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(readFile(rig.path("backup.qor")), before);
    // Hidden files are counted too, so a leftover temporary file of any name would raise the count
    // above the one backup.
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(NameRanking, CaseInsensitiveAndBlankNamesUnranked)
{
    PresetMemory m;
    const char* names[] = {"Zeta", "alpha", "", "Beta", "   ", "beta2"};
    // Only the first six records get names; the other 94 stay blank.
    for (int i = 0; i < 100; ++i) m.presets[i].setName(i < 6 ? names[i] : "");
    RankPresetNames(m);
    // Blank and whitespace-only names get 0; the rest rank from 1 ignoring case: alpha 1, Beta 2,
    // beta2 3, Zeta 4.
    const int expected[] = {4, 1, 0, 2, 0, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.presets[i].sortIndex(), expected[i]) << names[i];
    EXPECT_EQ(m.presets[50].sortIndex(), 0);
}
