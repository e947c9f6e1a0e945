// The update procedure against a scripted unit on an in-memory line: exact
// frames, every failure path and its messages. Waits cost no real time.
#include "RecordingUpdateUi.h"
#include "SRecordText.h"
#include "config/maintenance/FirmwareUpdater.h"
#include "link/Comm.h"
#include "link/UnitSession.h"
#include "link/FakePort.h"
#include "link/Frame.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor;

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// The unit's side: acknowledges writes, answers polls once ready.
struct ScriptedUnit {
    int busyPolls = 0;          // polls left unanswered after each preparation
    bool neverReady = false;
    uint32_t refuseWriteAt = 0xFFFFFFFF;
    int refuseOnlyByte = -1;    // refuse only the write whose first data byte is this
    int busyLeft = 0;

    QByteArray respond(const QByteArray& written)
    {
        const auto p = frame::decode(written);
        if (!p || p->isEmpty()) return {};
        const uint8_t code = uint8_t(p->at(0));
        if (code == 0x32) {
            busyLeft = busyPolls;
            return QByteArray(1, char(frame::Ack));
        }
        if (code == 0xB0) {
            if (neverReady || busyLeft > 0) {
                --busyLeft;
                return {};
            }
            return frame::answer(QByteArray(16, '\0'));
        }
        if (code == 0x31 && p->size() >= 5) {
            const uint32_t a = (uint32_t(uint8_t(p->at(1))) << 24) | (uint32_t(uint8_t(p->at(2))) << 16) |
                               (uint32_t(uint8_t(p->at(3))) << 8) | uint8_t(p->at(4));
            if (a == refuseWriteAt && (refuseOnlyByte < 0 || (p->size() > 6 && uint8_t(p->at(6)) == refuseOnlyByte)))
                return QByteArray(1, char(frame::Nak));
        }
        return QByteArray(1, char(frame::Ack));
    }
};

class FirmwareUpdate : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedUnit unit;
    std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    RecordingUpdateUi ui;
    FirmwareUpdater updater{comm, ui};

    void SetUp() override
    {
        line->anyDevice = true;
        line->fallback.respond = [this](const QByteArray& w) { return unit.respond(w); };
        comm.setPort(std::make_unique<FakePort>(line));
        comm.Com = 1;
        comm.Open();
        comm.Repeat = 3;
        updater.setPrepareWaitMs(0);
        line->writes.clear();
    }

    // An update file; an end record is added when the body has none.
    QString file(QByteArray body, const QByteArray& id = "QOR digital firmware update\n")
    {
        bool ended = false;
        for (const QByteArray& l : body.split('\n'))
            ended = ended || l.startsWith("S7") || l.startsWith("S8") || l.startsWith("S9");
        if (!ended && !body.isEmpty()) body += "S9030000FC\n";
        const QString path = dir.filePath("update.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(id + body);
        return path;
    }

    QList<QByteArray> sent() const { return line->payloads(); }

    // The frames of a good run before the first data frame: the preparations,
    // then the marker cleared.
    static QList<QByteArray> preparations(int pollsEach = 1)
    {
        QList<QByteArray> out;
        const char* steps[5][2] = {{"320404", "b000050000"}, {"320505", "b000050000"}, {"320101", "b000044000"},
                                   {"320202", "b000048000"}, {"320303", "b00004c000"}};
        for (auto& s : steps) {
            out << hex(s[0]);
            for (int i = 0; i < pollsEach; ++i) out << hex(s[1]);
        }
        out << hex("310005037f01ff");
        return out;
    }
    static QList<QByteArray> closing() { return {hex("310005037f01aa"), hex("55")}; }
};

// A file without data records would prepare the unit, mark an untouched
// firmware complete and restart it: refused before anything is sent.
TEST_F(FirmwareUpdate, NoDataRecordsSendNothing)
{
    EXPECT_EQ(updater.run(file("S00600004844521B\nS9030000FC\n")), UpdateResult::InvalidFile);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(ui.events, (QStringList{"stop Updating Firmware: Invalid File\nno data records (S1, S2 or S3)"}));
}

// Every record must land inside the firmware area 0x040000-0x057FFF, its
// length included, without the 32-bit frame address wrapping round.
struct AreaCase {
    const char* name;
    int type;
    uint32_t address;
    int length;
    bool accepted;
    const char* detail;   // after "Invalid File\n"
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class RecordTarget : public FirmwareUpdate, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(RecordTarget, InsideTheFirmwareAreaOnly)
{
    const AreaCase& c = GetParam();
    const QByteArray body = srecLine(1, 0x0100, "ok") + "\n" + srecLine(c.type, c.address, patternBytes(c.length)) + "\n";
    const UpdateResult r = updateResult(updater.run(file(body)));
    if (c.accepted) {
        EXPECT_EQ(r, UpdateResult::Done) << qPrintable(updater.detail());
        return;
    }
    EXPECT_EQ(r, UpdateResult::InvalidFile);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(ui.events, QStringList{QStringLiteral("stop Updating Firmware: Invalid File\n") + c.detail});
}

const AreaCase areaCases[] = {
    {"FirstByte", 3, 0x00000000, 4, true, ""},
    {"LastByte", 2, 0x017FFF, 1, true, ""},
    {"EndsAtTheEdge", 2, 0x017FF0, 16, true, ""},
    {"EmptyAtTheEdge", 2, 0x017FFF, 0, true, ""},
    {"RunsOverTheEdge", 2, 0x017FF8, 16,  false,
     "line 3: S2 record at 0x017FF8 (16 bytes) would write at 0x057FF8, outside the firmware area 0x040000-0x057FFF"},
    {"ConfigurationRecord", 2, 0x018000, 8, false,
     "line 3: S2 record at 0x018000 (8 bytes) would write at 0x058000, outside the firmware area 0x040000-0x057FFF"},
    {"EmptyPastTheEdge", 2, 0x018000, 0, false,
     "line 3: S2 record at 0x018000 (0 bytes) would write at 0x058000, outside the firmware area 0x040000-0x057FFF"},
    {"LandsAtZero", 3, 0xFFFC0000, 4, false,
     "line 3: S3 record at 0xFFFC0000 (4 bytes) wraps past the end of the unit's address space"},
    {"Wraps", 3, 0xFFFFFFF8, 16, false,
     "line 3: S3 record at 0xFFFFFFF8 (16 bytes) wraps past the end of the unit's address space"},
    {"HighS3", 3, 0x7FFF0000, 4, false,
     "line 3: S3 record at 0x7FFF0000 (4 bytes) would write at 0x80030000, outside the firmware area 0x040000-0x057FFF"},
};

INSTANTIATE_TEST_SUITE_P(Table, RecordTarget, ::testing::ValuesIn(areaCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    int type;
    uint32_t address;
    int length;
    std::vector<std::pair<uint32_t, int>> frames;   // unit address, N
};

class FrameSplit : public FirmwareUpdate, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(FrameSplit, WritesInFramesOfTen)
{
    const SplitCase& c = GetParam();
    const QByteArray data = patternBytes(c.length, c.length);
    // A byte after it: a file of empty records alone is no firmware.
    ASSERT_EQ(updater.run(file(srecLine(c.type, c.address, data) + "\n" + srecLine(1, 0x3000, "z") + "\n")),
              UpdateResult::Done);

    QList<QByteArray> want = preparations();
    int offset = 0;
    for (auto [address, n] : c.frames) {
        QByteArray p = hex("31");
        for (int i = 3; i >= 0; --i) p.append(char(address >> (8 * i)));
        p.append(char(n));
        p.append(data.mid(offset, n));
        want << p;
        offset += n;
    }
    ASSERT_EQ(offset, c.length);
    want << hex("310004300001") + "z" << closing();
    EXPECT_EQ(sent(), want);
}

const SplitCase splitCases[] = {
    {"S1Sixteen", 1, 0x0000, 16, {{0x040000, 10}, {0x04000A, 6}}},
    {"Twenty", 1, 0x0100, 20, {{0x040100, 10}, {0x04010A, 10}, {0x040114, 0}}},
    {"Ten", 2, 0x010000, 10, {{0x050000, 10}, {0x05000A, 0}}},
    {"Nine", 2, 0x000010, 9, {{0x040010, 9}}},
    {"Empty", 1, 0x1234, 0, {{0x041234, 0}}},
    {"S3At1000", 3, 0x00001000, 3, {{0x00041000, 3}}},
    {"Longest", 1, 0x2000, 54, {{0x042000, 10}, {0x04200A, 10}, {0x042014, 10}, {0x04201E, 10}, {0x042028, 10},
                                {0x042032, 4}}},
};

INSTANTIATE_TEST_SUITE_P(Table, FrameSplit, ::testing::ValuesIn(splitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirmwareUpdate, PollsUntilTheUnitIsReady)
{
    unit.busyPolls = 7;
    EXPECT_EQ(updater.run(file(srecLine(1, 0, "abc") + "\nS9030000FC\n")), UpdateResult::Done);
    const QList<QByteArray> write{hex("310004000003") + "abc"};
    EXPECT_EQ(sent(), preparations(8) + write + closing());
}

TEST_F(FirmwareUpdate, UnitNeverReadyStopsAfter180Polls)
{
    unit.neverReady = true;
    EXPECT_EQ(updater.run(file(srecLine(1, 0, "abc") + "\n")), UpdateResult::NotReady);
    QList<QByteArray> want{hex("320404")};
    for (int i = 0; i < 180; ++i) want << hex("b000050000");
    EXPECT_EQ(sent(), want);
    EXPECT_EQ(ui.events, (QStringList{"buttons off", "show Update Firmware 100", "hide",
                                      "stop QOR: Error while Transmission", "buttons on"}));
}

TEST_F(FirmwareUpdate, UnacknowledgedWriteStopsWithoutClosing)
{
    unit.refuseWriteAt = 0x04000A;
    const QByteArray data = patternBytes(16);
    EXPECT_EQ(updater.run(file(srecLine(1, 0, data) + "\n" + srecLine(1, 0x10, data) + "\n")),
              UpdateResult::NotAcknowledged);
    QByteArray refused = hex("310004000a06") + data.mid(10);
    const QList<QByteArray> writes{hex("31000400000a") + data.left(10), refused, refused, refused, refused};
    EXPECT_EQ(sent(), preparations() + writes);
    EXPECT_EQ(ui.events, (QStringList{"buttons off", "show Update Firmware 100", "stop QOR: Error while Transmission!",
                                      "hide", "buttons on"}));
}

// The whole file is checked before anything is sent: a bad record on line 4
// leaves the unit untouched, and the message names the line.
TEST_F(FirmwareUpdate, BadRecordSendsNothing)
{
    const QByteArray a = patternBytes(4, 1), b = patternBytes(4, 2), c = patternBytes(4, 3);
    QByteArray bad = srecLine(1, 0x20, c);
    bad[bad.size() - 1] = bad.endsWith('0') ? '1' : '0';
    const QList<QByteArray> badRecords{bad, "S1" + srecLine(1, 0x20, "\xab\xcd\xef\x01").mid(2).toLower(), "S1FF0020" + c.toHex().toUpper(),
                                       "S1020020FC", "S103002"};
    for (const QByteArray& third : badRecords) {
        line->writes.clear();
        ui.events.clear();
        EXPECT_EQ(updater.run(file(srecLine(1, 0, a) + "\n" + srecLine(1, 0x10, b) + "\n" + third + "\n" +
                                   srecLine(1, 0x30, a) + "\n")),
                  UpdateResult::WrongChecksum)
            << third.constData();
        EXPECT_TRUE(sent().isEmpty()) << third.constData();
        ASSERT_EQ(ui.events.size(), 1);
        EXPECT_TRUE(ui.events[0].startsWith("stop Update: Wrong Checksum\nline 4: ")) << qPrintable(ui.events[0]);
        EXPECT_TRUE(updater.detail().startsWith("line 4:")) << qPrintable(updater.detail());
    }
}

// The marker completes the firmware: it is sent with a write's four tries, and
// without its acknowledgement the update has failed and is not closed.
TEST_F(FirmwareUpdate, UnacknowledgedMarkerIsAFailure)
{
    unit.refuseWriteAt = 0x05037F;
    unit.refuseOnlyByte = 0xAA;
    const JobResult result = updater.run(file(srecLine(1, 0, "abc") + "\n"));
    EXPECT_EQ(result, UpdateResult::NotAcknowledged);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "Error while Transmission!");
    EXPECT_EQ(result.detail, "marker at 0x05037f not acknowledged");
    const QByteArray marker = hex("310005037f01aa");
    const QList<QByteArray> writes{hex("310004000003") + "abc", marker, marker, marker, marker};
    EXPECT_EQ(sent(), preparations() + writes);
    EXPECT_EQ(ui.events, (QStringList{"buttons off", "show Update Firmware 100", "stop QOR: Error while Transmission!",
                                      "hide", "buttons on"}));
    EXPECT_EQ(updater.detail(), "marker at 0x05037f not acknowledged");
}

TEST_F(FirmwareUpdate, FileProblemsSendNothing)
{
    EXPECT_EQ(updater.run(dir.filePath("nope.txt")), UpdateResult::FileMissing);
    EXPECT_EQ(updater.run(""), UpdateResult::FileMissing);
    EXPECT_EQ(updater.run(dir.path()), UpdateResult::FileMissing);
    EXPECT_EQ(updater.run(file("S9030000FC\n", "QOR digital firmware update \n")), UpdateResult::InvalidFile);
    EXPECT_EQ(updater.run(file("", "QOR digital firmware update")), UpdateResult::InvalidFile);
    EXPECT_TRUE(sent().isEmpty());
    const QString badId = "stop Updating Firmware: Invalid File\nline 1 is not \"QOR digital firmware update\"";
    EXPECT_EQ(ui.events, (QStringList{"stop Update Firmware: File does not exists",
                                      "stop Update Firmware: File does not exists",
                                      "stop Update Firmware: File does not exists", badId, badId}));
}

// Progress runs over the whole file by data bytes, whatever else the file
// holds, and never starts again.
TEST_F(FirmwareUpdate, ProgressByBytesOverTheWholeFile)
{
    QByteArray body;
    for (int i = 0; i < 149; ++i) body += "S00600004844521B\r\n";
    for (int r = 0; r < 4; ++r) body += srecLine(1, uint32_t(r * 0x40), patternBytes(r == 3 ? 40 : 20, r)) + "\r\n";
    ASSERT_EQ(updater.run(file(body)), UpdateResult::Done);
    // 0 at the start, then after each record: 20, 40, 60 and 100 of 100 bytes.
    EXPECT_EQ(ui.positions, (QList<int>{0, 20, 40, 60, 100}));
    // The window's line tells the share and the time left.
    ASSERT_FALSE(ui.texts.isEmpty());
    EXPECT_TRUE(ui.texts.first().startsWith("Update Firmware: 20 %, ")) << qPrintable(ui.texts.first());
    EXPECT_TRUE(ui.texts.last().startsWith("Update Firmware: 100 %, ")) << qPrintable(ui.texts.last());
    EXPECT_TRUE(ui.texts.last().endsWith(" left")) << qPrintable(ui.texts.last());
}

// A start on a line that went away (Yes pressed again after the loss message)
// sends nothing and says that the unit is not connected.
TEST_F(FirmwareUpdate, StartOnALostLineSaysTheUnitIsNotConnected)
{
    line->fallback.unplugged = true;
    comm.Send(QByteArray(1, '\x36'));
    ASSERT_TRUE(comm.lost());
    line->writes.clear();
    EXPECT_NE(updater.run(file(srecLine(1, 0, "abc") + "\n")), UpdateResult::Done);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(ui.events, QStringList{"stop REZorerove: The QOR digital is not connected. Check the cable and the "
                                     "adapter, then try again."});
}

TEST(TimeLeft, Words)
{
    EXPECT_EQ(timeLeftText(0), "0 s");
    EXPECT_EQ(timeLeftText(59), "59 s");
    EXPECT_EQ(timeLeftText(65), "1 min 05 s");
    EXPECT_EQ(timeLeftText(104), "1 min 44 s");
}

// The marker can only be cleared when the unit takes the write: no data is
// sent over a marker that might still say "complete".
TEST_F(FirmwareUpdate, MarkerNotClearedSendsNoData)
{
    unit.refuseWriteAt = 0x05037F;
    unit.refuseOnlyByte = 0xFF;
    EXPECT_EQ(updater.run(file(srecLine(1, 0, "abc") + "\n")), UpdateResult::NotAcknowledged);
    QList<QByteArray> want = preparations();
    want << want.back() << want.back() << want.back();
    EXPECT_EQ(sent(), want);
    EXPECT_EQ(updater.detail(), "clearing the marker at 0x05037f not acknowledged");
}

// Cancel while the unit prepares a block (the progress window's button, or
// Ctrl+C in qorctl): nothing more is sent, and the user is told that the
// firmware is incomplete.
TEST_F(FirmwareUpdate, CancelWhileWaitingStopsAndSaysTheFirmwareIsIncomplete)
{
    unit.busyPolls = 1000;
    int asked = 0;
    ui.cancel = [&] { return ++asked > 3; };
    EXPECT_EQ(updater.run(file(srecLine(1, 0, "abc") + "\n")), UpdateResult::Cancelled);
    QList<QByteArray> want{hex("320404"), hex("b000050000"), hex("b000050000"), hex("b000050000")};
    EXPECT_EQ(sent(), want);
    EXPECT_EQ(ui.events.filter("stop "),
              QStringList{"stop Update Firmware: The firmware update was cancelled. The unit's firmware is incomplete: "
                          "run the update again."});
    EXPECT_FALSE(ui.visible);
    EXPECT_TRUE(ui.buttons);
}

} // namespace
