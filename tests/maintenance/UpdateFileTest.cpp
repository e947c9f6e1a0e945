#include "config/maintenance/UpdateFile.h"
#include "config/maintenance/UpdateFileCheck.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace qor;

namespace {

// One identification case: name labels the generated test, text is the whole input, and valid is
// what readIdentification() must return.
struct IdCase {
    const char* name;
    QByteArray text;
    bool valid;
};

class Identification : public ::testing::TestWithParam<IdCase> {};

TEST_P(Identification, FirstLine)
{
    QByteArray bytes = GetParam().text;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    UpdateFileReader reader(buf);
    // Only the first line decides. It must be exactly the identification text ended by LF or CRLF,
    // so a blank before or after it, an extra CR, a missing line end or lower case all fail. The
    // S-records after it play no part.
    EXPECT_EQ(reader.readIdentification(), GetParam().valid);
}

const IdCase idCases[] = {
    {"Lf", "QOR digital firmware update\nS9030000FC\n", true},
    {"CrLf", "QOR digital firmware update\r\nS9030000FC\r\n", true},
    {"OnlyTheLine", "QOR digital firmware update\n", true},
    {"TrailingBlank", "QOR digital firmware update \n", false},
    {"LeadingBlank", " QOR digital firmware update\n", false},
    {"NoLineEnd", "QOR digital firmware update", false},
    {"LowerCase", "qor digital firmware update\n", false},
    {"TwoCarriageReturns", "QOR digital firmware update\r\r\n", false},
    {"Empty", "", false},
    {"SRecordsOnly", "S00600004844521B\nS9030000FC\n", false},
};

// Each case's name becomes the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Table, Identification, ::testing::ValuesIn(idCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One decodeRecord case; type, address and dataHex are checked only when ok is true.
struct RecordCase {
    const char* name;
    const char* line;
    bool ok;
    int type;
    uint32_t address;
    const char* dataHex;
};

class RecordDecode : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordDecode, Line)
{
    const RecordCase& c = GetParam();
    SRecord r;
    QString why;
    // decodeRecord is static and needs no reader; why receives the reason on failure, and the
    // assertion prints it when ok comes out wrong.
    const bool ok = UpdateFileReader::decodeRecord(c.line, r, &why);
    ASSERT_EQ(ok, c.ok) << qPrintable(why);
    if (!ok) {
        // Every refusal must give a reason.
        EXPECT_FALSE(why.isEmpty());
        return;
    }
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(r.data.toHex().toUpper(), QByteArray(c.dataHex));
}

// The checksum is 0xFF minus the low byte of the sum from the count through the data: for
// "S1031234B6", 0x03+0x12+0x34 is 0x49 and 0xFF-0x49 is 0xB6. Hex digits must be upper case. The
// count must cover the address bytes plus the checksum, so S102 and S304 fail, and the line must
// be as long as the count says, though text after the checksum is ignored.
const RecordCase recordCases[] = {
    {"S1Sixteen", "S11300000102030405060708090A0B0C0D0E0F1064", true, 1, 0x0000,
     "0102030405060708090A0B0C0D0E0F10"},
    {"S2", "S2070123450A0B0C6E", true, 2, 0x012345, "0A0B0C"},
    {"S3", "S30800001000AABBCCB6", true, 3, 0x00001000, "AABBCC"},
    {"NoData", "S1031234B6", true, 1, 0x1234, ""},
    {"TrailingTextIgnored", "S1031234B6   ", true, 1, 0x1234, ""},
    {"WrongChecksum", "S11300000102030405060708090A0B0C0D0E0F1065", false, 0, 0, ""},
    {"LowerCaseDigits", "S2070123450a0b0c6E", false, 0, 0, ""},
    {"LowerCaseChecksum", "S207012345AABBCC5e", false, 0, 0, ""},
    {"BadCharacter", "S1051234G0FF", false, 0, 0, ""},
    {"ShorterThanCount", "S1131234", false, 0, 0, ""},
    {"CountBelowAddress", "S102FFFE", false, 0, 0, ""},
    {"S3CountBelowAddress", "S3040000FFFC", false, 0, 0, ""},
    {"Empty", "", false, 0, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, RecordDecode, ::testing::ValuesIn(recordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fixture reading a whole file's lines after the identification line.
class ReaderTest : public ::testing::Test {
protected:
    QByteArray bytes;
    QBuffer buf{&bytes};
    std::unique_ptr<UpdateFileReader> reader;

    void open(const QByteArray& body)
    {
        bytes = "QOR digital firmware update\n" + body;
        buf.open(QIODevice::ReadOnly);
        reader = std::make_unique<UpdateFileReader>(buf);
        ASSERT_TRUE(reader->readIdentification());
    }
    // Collects steps up to End, but also stops after BadRecord or Refused, so either of those is
    // always the last entry and nothing after it is read.
    std::vector<UpdateFileReader::Step> steps()
    {
        std::vector<UpdateFileReader::Step> out;
        for (;;) {
            SRecord r;
            const auto s = reader->next(r);
            if (s == UpdateFileReader::Step::End) return out;
            out.push_back(s);
            if (s == UpdateFileReader::Step::BadRecord || s == UpdateFileReader::Step::Refused) return out;
        }
    }
};

using Step = UpdateFileReader::Step;

TEST_F(ReaderTest, KindsOfLines)
{
    // Ten lines give ten steps. S0, the blank line, free text, S4 and the last text line are
    // Skipped; S5 is Count; the CRLF-ended S1 is a Record. S7, S8 and S9 each give Termination
    // without ending the walk.
    open("S00600004844521B\n\nhello\nS5030001FB\nS1031234B6\r\nS70500000000FA\nS8040000FFFC\nS9030000FC\n"
         "S4031234B6\nsome text\n");
    EXPECT_EQ(steps(), (std::vector<Step>{Step::Skipped, Step::Skipped, Step::Skipped, Step::Count, Step::Record,
                                          Step::Termination, Step::Termination, Step::Termination, Step::Skipped,
                                          Step::Skipped}));
}

// A line meant as a data record but not written exactly as one is refused
// with its line number rather than silently left out.
TEST_F(ReaderTest, AlmostDataRecordsAreRefused)
{
    for (const QByteArray line : {QByteArray("s1031234B6"), QByteArray(" S1031234B6"), QByteArray("\tS2070123450A0B0C6E"),
                                  QByteArray("s30800001000aabbccb6"), QByteArray("  s1031234b6  ")}) {
        open("S00600004844521B\n" + line + "\nS9030000FC\n");
        EXPECT_EQ(steps(), (std::vector<Step>{Step::Skipped, Step::Refused})) << line.constData();
        EXPECT_TRUE(reader->error().startsWith("line 3: reads as an S")) << qPrintable(reader->error());
    }
}

// Count and end records are checked like data records.
TEST_F(ReaderTest, BadCountOrEndRecord)
{
    // FA is one off from the FB that 0x03+0x00+0x01 gives; the S9 below has FD where FC is right.
    open("S5030001FA\n");
    EXPECT_EQ(steps(), std::vector<Step>{Step::BadRecord});
    open("S9030000FD\n");
    EXPECT_EQ(steps(), std::vector<Step>{Step::BadRecord});
}

TEST_F(ReaderTest, LastLineWithoutLineEnd)
{
    open("S1031234B6");
    EXPECT_EQ(steps(), std::vector<Step>{Step::Record});
}

// 119 characters with the line end: 54 data bytes in an S1 record, 53 in an S2 and 52 in
// an S3 (a count of 57 each); one byte more does not fit.
TEST_F(ReaderTest, RecordLineLimit)
{
    // Builds a record of dataBytes bytes of 0x01 at address 0, with its count and checksum
    // computed the way srecLine computes them.
    auto record = [](char kind, int dataBytes) {
        const int addressBytes = kind - '0' + 1;
        const int count = addressBytes + dataBytes + 1;
        QByteArray line = QByteArray("S") + kind + QByteArray::number(count, 16).toUpper().rightJustified(2, '0');
        line += QByteArray(2 * addressBytes, '0');  // address 0: inside the firmware area
        unsigned sum = unsigned(count);
        for (int i = 0; i < dataBytes; ++i) {
            line += "01";
            sum += 1;
        }
        line += QByteArray::number(0xFF - (sum & 0xFF), 16).toUpper().rightJustified(2, '0');
        return line;
    };
    struct Case {
        char kind;
        int mostDataBytes;
    };
    for (const Case c : {Case{'1', 54}, Case{'2', 53}, Case{'3', 52}}) {
        SCOPED_TRACE(c.kind);
        // A line is 4 + 2 × count characters: for S1 the count is 2 + 54 + 1 = 57, giving 118, or
        // 119 with the line end.
        ASSERT_EQ(record(c.kind, c.mostDataBytes).size(), 118);
        open(record(c.kind, c.mostDataBytes) + "\n" + record(c.kind, c.mostDataBytes + 1) + "\n");
        EXPECT_EQ(steps(), (std::vector<Step>{Step::Record, Step::BadRecord}));
        EXPECT_TRUE(reader->error().startsWith("line 3:")) << qPrintable(reader->error());
    }
}

TEST_F(ReaderTest, HugeLineIsRefusedNotSplit)
{
    // A long line is one line: its tail must not turn into a record of its own.
    open("S1" + QByteArray(5000, '0') + "S1031234B6\nS1031234B6\n");
    // The 5012-character line is one bad record; the "S1031234B6" at its tail is not read as a
    // record, and steps() stops there.
    EXPECT_EQ(steps(), std::vector<Step>{Step::BadRecord});
    open("; " + QByteArray(1022, 'x') + "S1031234B6\nS1031234B6\n");
    // A 1034-character line that does not start with S is skipped whole, and only the real record
    // on the next line is read.
    EXPECT_EQ(steps(), (std::vector<Step>{Step::Skipped, Step::Record}));
}

TEST_F(ReaderTest, ErrorNamesTheLine)
{
    open("S00600004844521B\nS1031234B6\nS1031234B7\n");
    EXPECT_EQ(steps(), (std::vector<Step>{Step::Skipped, Step::Record, Step::BadRecord}));
    EXPECT_EQ(reader->error(), "line 4: checksum B7, expected B6");
}

// A device that serves its first `good` bytes and then fails to read, as a
// file does on an I/O error: not at its end, but nothing more comes.
class FailingDevice : public QIODevice {
public:
    // Opened Unbuffered so each read reaches readData at pos(); size() reports the whole text even
    // when good is smaller.
    FailingDevice(const QByteArray& text, qint64 good) : text_(text), good_(good) { open(ReadOnly | Unbuffered); }
    qint64 size() const override { return text_.size(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 p = pos();
        // Past good, a read returns -1 with an error string while size() still reports more text,
        // so the device is neither at its end nor able to serve more.
        if (p >= good_) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        // Serves bytes only up to good, so a read can stop inside a line.
        const qint64 n = std::min(max, good_ - p);
        memcpy(data, text_.constData() + p, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray text_;
    qint64 good_;
};

TEST(UpdateFileReadError, IsABadRecordNotTheEnd)
{
    const QByteArray text = "QOR digital firmware update\nS1031234B6\nS1031235B5\nS1031236B4\n";
    // good is the offset of the third line, so the first record reads in full and the next line
    // fails.
    FailingDevice dev(text, text.indexOf("S1031235"));
    UpdateFileReader reader(dev);
    ASSERT_TRUE(reader.readIdentification());
    SRecord r;
    EXPECT_EQ(reader.next(r), UpdateFileReader::Step::Record);
    EXPECT_EQ(reader.next(r), UpdateFileReader::Step::BadRecord);
    // The device's error string is carried into the message after the line number.
    EXPECT_EQ(reader.error(), "line 3: cannot be read: Input/output error");

    // With good at the full size, the only failing read is at the end; the test expects three
    // records and then End, not an error.
    FailingDevice whole(text, text.size());
    UpdateFileReader full(whole);
    ASSERT_TRUE(full.readIdentification());
    int records = 0;
    for (UpdateFileReader::Step s; (s = full.next(r)) != UpdateFileReader::Step::End; ++records)
        ASSERT_EQ(s, UpdateFileReader::Step::Record);
    EXPECT_EQ(records, 3);
}

TEST(UpdateFileCheck, Summary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QOR digital firmware update\nS00600004844521B\nS107010001020304ED\nS1031234B6\nS2070123450A0B0C6E\nS9030000FC\n");
    f.close();
    const UpdateFileSummary s = checkUpdateFile(path);
    EXPECT_EQ(s.result, UpdateResult::Done);
    EXPECT_EQ(s.records, 3);
    EXPECT_EQ(s.bytes, 7);
    // The expected values put each address 0x040000 higher: the S1 at 0x0100 with four bytes gives
    // lowest 0x040100, and the S2 at 0x012345 with three bytes gives highest 0x052347. The empty
    // S1 counts as a record but adds no bytes, so the 3 records hold 4 + 0 + 3 = 7 bytes.
    EXPECT_EQ(s.lowest, 0x040100u);
    EXPECT_EQ(s.highest, 0x052347u);

    EXPECT_EQ(checkUpdateFile(dir.filePath("missing")).result, UpdateResult::FileMissing);
    // A directory is reported like a missing file.
    EXPECT_EQ(checkUpdateFile(dir.path()).result, UpdateResult::FileMissing);
}

// Whole-file rules: each refusal names its line; accepted files pass whole.
struct FileRuleCase {
    const char* name;
    QByteArray body;      // after the identification line
    bool accepted;
    const char* detail;   // refusal detail, or the first note of an accepted file ("" for none)
};

// Lets gtest print a failing case by its name rather than as bytes.
void PrintTo(const FileRuleCase& c, std::ostream* os) { *os << c.name; }

class FileRules : public ::testing::TestWithParam<FileRuleCase> {};

TEST_P(FileRules, Check)
{
    const FileRuleCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QOR digital firmware update\n" + c.body);
    f.close();
    const UpdateFileSummary s = checkUpdateFile(path);
    // The refusal detail is printed when acceptance comes out wrong.
    EXPECT_EQ(s.result == UpdateResult::Done, c.accepted) << qPrintable(s.detail);
    if (c.accepted)
        EXPECT_EQ(s.notes.isEmpty() ? QString() : s.notes.first(), QString::fromLatin1(c.detail));
    else
        EXPECT_EQ(s.detail, QString::fromLatin1(c.detail));
}

// S1 records of 2 bytes at 0x0000, 0x0002 and 0x0004 (checksums computed by hand).
const QByteArray R1 = "S10500000102F7\n", R2 = "S10500020304F1\n", R3 = "S10500040506EB\n";

const FileRuleCase fileRuleCases[] = {
    {"ObjcopyStyle", R1 + R2 + R3 + "S9030000FC\n", true, ""},
    {"SrecCatStyle", "S00600004844521B\n" + R1 + R2 + R3 + "S5030003F9\n", true, ""},
    {"CountAndEnd", R1 + R2 + R3 + "S5030003F9\nS9030000FC\n", true, ""},
    {"CountTooHigh", R1 + R2 + "S5030003F9\nS9030000FC\n", false,
     "line 4: S5 record counts 3 data records, the file has 2 before it"},
    {"CountTooLow", R1 + R2 + R3 + "S5030002FA\n", false,
     "line 5: S5 record counts 2 data records, the file has 3 before it"},
    {"S6Count", R1 + "S604000001FA\nS9030000FC\n", true, ""},
    {"DataAfterEnd", R1 + "S9030000FC\n" + R2, false, "line 4: data record after the end record in line 3"},
    {"NoEndRecord", R1 + R2, false,
     "no end record (S7, S8 or S9) or count record (S5, S6) after the last data record: the file may have been cut "
     "short"},
    {"DataAfterCountWithoutEnd", R1 + "S5030001FB\n" + R2, false,
     "no end record (S7, S8 or S9) or count record (S5, S6) after the last data record: the file may have been cut "
     "short"},
    {"OnlyEmptyRecords", QByteArray("S1030000FC\nS1030000FC\nS9030000FC\n"), false, "no data bytes in the data records"},
    {"LowerCaseRecord", R1 + "s10500020304F1\n" + R3 + "S9030000FC\n", false,
     "line 3: reads as an S1 data record only with upper-case letters; a record must begin with \"S1\" in the first "
     "column"},
    {"LeadingBlank", R1 + " " + R2 + R3 + "S9030000FC\n", false,
     "line 3: reads as an S1 data record only with the leading blank removed; a record must begin with \"S1\" in the "
     "first column"},
    {"SameOverlap", R1 + R2 + R2 + "S9030000FC\n", true, "line 4: overlaps line 3 with the same bytes"},
    {"DifferentOverlap", R1 + R2 + "S1050003099955\nS9030000FC\n", false,
     "line 4: writes 0x040003 with other bytes than line 3"},
};

INSTANTIATE_TEST_SUITE_P(Table, FileRules, ::testing::ValuesIn(fileRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
