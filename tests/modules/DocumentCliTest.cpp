// qorctl show, export, import and diff as a user runs them: exit status, output, and
// the folder afterwards.
#include "SampleFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qor;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// A temporary folder removed when the object is destroyed; every file name a test uses is resolved
// inside it.
struct CliDir {
    QTemporaryDir dir;

    CliRun qorctl(const QStringList& args) const
    {
        QProcess p;
        // Runs the built qorctl from the bin folder under QOR_BINARY_DIR, passing args as separate
        // arguments so paths need no quoting.
        p.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", args);
        // A run longer than 30 seconds fails the test, but whatever status and output were
        // captured are still returned.
        EXPECT_TRUE(p.waitForFinished(30000));
        // Both output streams are decoded as UTF-8.
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void write(const char* name, const QByteArray& data) const
    {
        QFile f(path(name));
        // An ASSERT in a helper returns only from the helper, so a failed open marks the test
        // failed while the test body goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray read(const char* name) const
    {
        QFile f(path(name));
        // A missing or unreadable file reads as empty, so a comparison against it fails instead of
        // erroring.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST(DocumentCli, ExportImportRoundTripAndShow)
{
    CliDir d;
    const QByteArray card = encodeCardPresets(samples::cardWithEmptySlot());
    d.write("card.qsm", card);
    CliRun r = d.qorctl({"export", d.path("card.qsm"), d.path("card.json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = d.qorctl({"import", d.path("card.json"), d.path("back.qsm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Export followed by import must give the card file back byte for byte.
    EXPECT_EQ(d.read("back.qsm"), card);

    PresetMemory m = samples::startUp();
    // The name carries ESC and BEL control bytes; the expected output shows them printed as \x1b
    // and \x07 escapes.
    m.presets[0].setName("Morning\x1b]0;owned\x07");
    // Checksums are recomputed after the edit so the file is not seen as damaged.
    UpdateChecksums(m);
    d.write("all.qor", encodeAllPresets(m));
    r = d.qorctl({"show", d.path("all.qor"), "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              "1 \"Morning\\x1b]0;owned\\x07\"\n"
              "  chain: input sub phase de_esser eq1 eq2 eq3 eq4 expander agc compressor delay reverb limiter\n"
              "  input: phantom off | gain   0 dB | level   0 dB | source mic 1\n"
              "  sub off: frequency  50 Hz\n"
              "  phase off\n"
              "  de_esser off: threshold 1.0 | ratio 1.0 : 1 | frequency 50\n"
              "  eq1 off: gain   0 dB | frequency  1000 Hz | bandwidth 1.0 | type bell\n"
              "  eq2 off: gain   0 dB | frequency  1000 Hz | bandwidth 1.0 | type bell\n"
              "  eq3 off: gain   0 dB | frequency  1000 Hz | bandwidth 1.0 | type bell\n"
              "  eq4 off: gain   0 dB | frequency  1000 Hz | bandwidth 1.0 | type bell\n"
              "  expander off: ratio 1 : 1.0 | threshold   0 dB | range   0 dB | attack 0 | release 0\n"
              "  agc off: level   0 dB | threshold -40 dB | speed 0.5 dB/s | range 6 dB\n"
              "  compressor off: ratio 1.0 : 1 | threshold   0 dB | gain   0 dB | attack 0 | release 0\n"
              "  delay off: time    0 ms\n"
              "  reverb off: decay 100 % | damping   0 % | level   0 % | tone 10\n"
              "  limiter off: threshold   0 dB | release   6 dB/s\n");
}

TEST(DocumentCli, DamagedFileIsShownButNotExported)
{
    // A document of damaged data would import as a sound-looking file: export refuses it;
    // show names what a load would find and shows the presets as they stand.
    CliDir d;
    QByteArray file = encodeAllPresets(samples::randomImage(6));
    // Flips the lowest bit of a byte in preset 1's name without updating its checksum, so the
    // stored checksums no longer match the data.
    file[AreaHeader::Size + 5] = char(file[AreaHeader::Size + 5] ^ 1);  // preset 1's name, under its CRC
    d.write("bad.qor", file);
    CliRun r = d.qorctl({"export", d.path("bad.qor"), d.path("bad.json")});
    EXPECT_EQ(r.exitCode, 1);
    // The folder path is stripped so messages compare by file name; both the file checksum and
    // preset 1 are reported.
    EXPECT_EQ(QString(r.err).replace(d.dir.path() + "/", "").toStdString(),
              "bad.qor: Invalid Preset File Checksum.\nbad.qor: Preset 1 is invalid.\n");
    EXPECT_FALSE(QFile::exists(d.path("bad.json")));
    r = d.qorctl({"show", d.path("bad.qor"), "2"});
    EXPECT_EQ(r.exitCode, 1);
    // show still prints preset 2 but exits with 1 because of the damage.
    EXPECT_TRUE(r.out.startsWith("2 \"")) << r.out.toStdString();
}

// A refused document: what labels the case, document is written as all.json, and message is the
// start of the expected error after the folder path.
struct Refusal {
    const char* what;
    QByteArray document;
    const char* message;
};

TEST(DocumentCli, RefusedDocumentWritesNothing)
{
    CliDir d;
    d.write("all.qor", encodeAllPresets(samples::randomImage(5)));
    ASSERT_EQ(d.qorctl({"export", d.path("all.qor"), d.path("all.json")}).exitCode, 0);
    const QByteArray good = d.read("all.json");
    QByteArray unknownText = good;
    const int at = unknownText.indexOf("\"gain\": \"");
    unknownText.insert(at + 9, "??");
    // Cutting the file in half gives broken JSON whose error names a line; [1, 2] is valid JSON
    // but not a preset document.
    const Refusal cases[] = {
        {"malformed JSON", good.left(good.size() / 2), "all.json: line "},
        {"unknown text", unknownText, "all.json: preset 1, input, gain: unknown text"},
        {"not a document", QByteArray("[1, 2]"), "all.json: not a preset document"},
    };
    for (const Refusal& c : cases) {
        d.write("all.json", c.document);
        // Into a new name: no file appears; over an existing file: it stays as it was.
        CliRun r = d.qorctl({"import", d.path("all.json"), d.path("new.qor")});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        // d.path puts the folder in front of the message, so the error must begin with the
        // document's full path.
        EXPECT_TRUE(r.err.startsWith(d.path(c.message))) << c.what << ": " << r.err.toStdString();
        // Each refusal prints exactly one error line.
        EXPECT_EQ(r.err.count('\n'), 1) << c.what;
        EXPECT_FALSE(QFile::exists(d.path("new.qor"))) << c.what;
        r = d.qorctl({"import", d.path("all.json"), d.path("all.qor")});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        // all.qor must still hold the bytes first written.
        EXPECT_EQ(d.read("all.qor"), encodeAllPresets(samples::randomImage(5))) << c.what;
    }
    // Only all.qor and all.json remain: neither import left new.qor or a temporary file behind.
    EXPECT_EQ(QDir(d.dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left
}

// In these cases, diff exits 0 for equal files, 1 when they differ and 2 when it cannot compare
// them.
TEST(DocumentCli, DiffExitStatusAndAcceptance)
{
    CliDir d;
    PresetMemory m = samples::startUp();
    d.write("a.qor", encodeAllPresets(m));
    m.presets[0].setName("Morning");
    UpdateChecksums(m);
    d.write("b.qor", encodeAllPresets(m));
    d.write("long.qor", encodeAllPresets(m) + QByteArray("trailing"));
    QByteArray noHeader = encodeAllPresets(m);
    // Zeroing the first byte breaks the header, which diff reports as an invalid file with status
    // 2.
    noHeader[0] = 0;
    d.write("noheader.qor", noHeader);
    // A single-preset file set against an all-presets file is a mismatch of kinds.
    d.write("a.qsp", encodeSinglePreset(m.presets[0]));

    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{"a.qor", "a.qor"}, 0, "", ""},
        {{"a.qor", "b.qor"}, 1, "1: name \"default\" -> \"Morning\"\n", ""},
        {{"--raw", "a.qor", "b.qor"}, 1,
         "header\n  area checksum: 4e81 | 65be\n"
         "Preset 1: \"default\" | \"Morning\"\n  name: \"default\" | \"Morning\"\n  checksum: 919a | d2f4\n",
         ""},
        // Bytes past the file's format are not read, as by a restore of the same file.
        {{"b.qor", "long.qor"}, 0, "", ""},
        {{"a.qor", "noheader.qor"}, 2, "", "noheader.qor: Invalid Preset Data File.\n"},
        {{"a.qor", "a.qsp"}, 2, "", "qorctl: diff compares two files of one kind (.qor, .qsm or .qsp)\n"},
    };
    for (const Case& c : cases) {
        QStringList args{"diff"};
        // Options starting with "--" pass as they are; every other argument is resolved as a file
        // in the folder.
        for (const QString& a : c.args) args << (a.startsWith("--") ? a : d.dir.filePath(a));
        const CliRun r = d.qorctl(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out.toStdString(), c.out) << c.args.join(QChar(32)).toStdString();
        EXPECT_EQ(QString(r.err).replace(d.dir.path() + "/", "").toStdString(), c.err);
    }
    // A name's bytes never reach the terminal as control sequences, in either view.
    m.presets[0].setName("X\x1b[2J\x9b");
    UpdateChecksums(m);
    d.write("esc.qor", encodeAllPresets(m));
    for (const QStringList& args : {QStringList{"diff", d.path("a.qor"), d.path("esc.qor")},
                                    QStringList{"diff", "--raw", d.path("a.qor"), d.path("esc.qor")},
                                    QStringList{"show", d.path("esc.qor"), "1"}}) {
        const CliRun r = d.qorctl(args);
        EXPECT_TRUE(r.out.contains("\"X\\x1b[2J\\x9b\"")) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QChar(0x1b)) || r.out.contains(QChar(0x9b))) << r.out.toStdString();
    }
}

// import --into: a document of some presets changes only those presets of the file;
// a note says when a text was taken over a raw value beside it.
TEST(DocumentCli, ImportIntoMergesByNumber)
{
    CliDir d;
    const QByteArray original = encodeAllPresets(samples::randomImage(8));
    d.write("all.qor", original);
    ASSERT_EQ(d.qorctl({"export", d.path("all.qor"), d.path("all.json")}).exitCode, 0);
    // Preset 5 alone, renamed, its compressor ratio given as text with a stale raw value.
    QJsonObject root = QJsonDocument::fromJson(d.read("all.json")).object();
    // Index 4 of the presets array is preset 5.
    QJsonObject five = root.value("presets").toArray().at(4).toObject();
    five.insert("name", "Evening");
    QJsonObject modules = five.value("modules").toObject();
    QJsonObject comp = modules.value("compressor").toObject();
    // ratio gets both a text and a raw value that disagree; the import takes the text and reports
    // the raw value it left out.
    comp.insert("ratio", QJsonObject{{"text", "4:1"}, {"raw", 10}});
    modules.insert("compressor", comp);
    five.insert("modules", modules);
    // The document now lists preset 5 alone.
    root.insert("presets", QJsonArray{five});
    d.write("part.json", QJsonDocument(root).toJson());

    // Without --into a part is refused, and says how to merge it.
    CliRun r = d.qorctl({"import", d.path("part.json"), d.path("new.qor")});
    EXPECT_EQ(r.exitCode, 1);
    // A one-preset document is refused with a hint toward --into, and no file is written.
    EXPECT_TRUE(r.err.contains("expected a list of 100 presets, 1 given (import --into FILE")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(d.path("new.qor")));

    // --into names the file to change, followed by the document to merge.
    r = d.qorctl({"import", "--into", d.path("all.qor"), d.path("part.json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString(r.err).replace(d.dir.path() + "/", "").toStdString(),
              "part.json: preset 5, compressor, ratio: text \"4:1\" taken, raw 10 (\"1.0 : 1\") left out\n");
    const QByteArray merged = d.read("all.qor");
    d.write("before.qor", original);
    r = d.qorctl({"diff", d.path("before.qor"), d.path("all.qor")});
    EXPECT_EQ(r.exitCode, 1);
    // Every difference line belongs to preset 5 or to the header's area checksum, which changes
    // with preset 5.
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith("5") || line.startsWith("header: area checksum")) << line.toStdString();
    EXPECT_TRUE(r.out.contains("name ")) << r.out.toStdString();
    // Merging keeps the file size.
    EXPECT_EQ(merged.size(), original.size());

    // A part with a fault leaves the file as it was.
    d.write("bad.json", QByteArray(d.read("part.json")).replace("\"Evening\"", "\"Nineteen characters\""));
    r = d.qorctl({"import", "--into", d.path("all.qor"), d.path("bad.json")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("preset 5, name: longer than 18 characters")) << r.err.toStdString();
    // The failed merge leaves all.qor as the earlier merge wrote it.
    EXPECT_EQ(d.read("all.qor"), merged);
}

} // namespace
