// End to end: update files made by the standard S-record tools go through
// the real serial code to a simulated unit on a pseudo-terminal.
#include "RecordingUpdateUi.h"
#include "SRecordText.h"
#include "config/maintenance/FirmwareUpdater.h"
#include "link/Comm.h"
#include "link/UnitSession.h"
#include "sim/Simulator.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor;

namespace {

constexpr int Com = 7;
constexpr uint32_t Base = 0x040000;   // where the image lands in the unit
const QByteArray Identification = "QOR digital firmware update\n";

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

struct ToolCase {
    const char* name;
    const char* tool;     // "objcopy" or "srec_cat"
    int type;             // S1, S2 or S3 addressing
    int recordLength;     // data bytes per record
    uint32_t address;     // load address of the image
};

class FirmwareSim : public ::testing::Test {
protected:
    QTemporaryDir dir;
    qorsim::Simulator sim;
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    RecordingUpdateUi ui;
    FirmwareUpdater updater{comm, ui};

    void SetUp() override
    {
        qputenv("QOR_PORT_DIR", dir.filePath("ports").toUtf8());
        QString error;
        ASSERT_TRUE(sim.start(dir.filePath("ports"), Com, &error)) << qPrintable(error);
        comm.Com = Com;
        comm.Open();
        ASSERT_TRUE(comm.isOpen());
        comm.Repeat = 3;
        updater.setPrepareWaitMs(0);
        sim.clearTranscript();
    }

    // Runs a tool over image.bin and returns its S-record output.
    QByteArray makeSRecords(const ToolCase& c, const QByteArray& image)
    {
        const QString bin = dir.filePath("image.bin"), srec = dir.filePath("image.srec");
        QFile f(bin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
        f.close();
        QStringList args;
        const QString addr = QStringLiteral("0x%1").arg(c.address, 0, 16);
        if (QByteArray(c.tool) == "objcopy") {
            // objcopy picks S1 or S2 from the address; S3 must be forced.
            args << "-I" << "binary" << "-O" << "srec" << QStringLiteral("--srec-len=%1").arg(c.recordLength)
                 << QStringLiteral("--change-addresses=%1").arg(addr);
            if (c.type == 3) args << "--srec-forceS3";
            args << bin << srec;
        } else {
            args << bin << "-binary" << "-offset" << addr << "-o" << srec << "-motorola"
                 << QStringLiteral("-address-length=%1").arg(c.type + 1)
                 << QStringLiteral("-output_block_size=%1").arg(c.recordLength);
        }
        QProcess p;
        p.start(QString::fromLatin1(c.tool), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        QFile out(srec);
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        return out.readAll();
    }

    QString writeUpdateFile(const QByteArray& srec)
    {
        const QString path = dir.filePath("update.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(Identification + srec);
        return path;
    }

    QList<QByteArray> commandsReceived() const
    {
        QList<QByteArray> out;
        for (const auto& fr : sim.transcript())
            if (fr.direction == qorsim::Frame::In) out << fr.payload;
        return out;
    }

    static QList<QByteArray> preparations()
    {
        return {hex("320404"), hex("b000050000"), hex("320505"), hex("b000050000"), hex("320101"),
                hex("b000044000"), hex("320202"), hex("b000048000"), hex("320303"), hex("b00004c000")};
    }
};

class ToolFiles : public FirmwareSim, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolFiles, UnitMemoryEqualsImage)
{
    const ToolCase& c = GetParam();
    if (QStandardPaths::findExecutable(c.tool).isEmpty()) GTEST_SKIP() << c.tool << " not installed";
    const QByteArray image = patternBytes(301, c.recordLength + c.type);
    const QByteArray srec = makeSRecords(c, image);
    const QList<TestRecord> records = dataRecords(srec);
    ASSERT_FALSE(records.isEmpty());
    const QByteArray kind = "S" + QByteArray::number(c.type);
    for (const QByteArray& line : srec.split('\n')) {
        if (line.startsWith('S') && line.size() > 1 && line[1] >= '1' && line[1] <= '3') {
            ASSERT_TRUE(line.startsWith(kind)) << line.constData();
        }
    }
    ASSERT_EQ(records.front().data.size(), c.recordLength);

    ASSERT_EQ(updater.run(writeUpdateFile(srec)), UpdateResult::Done) << qPrintable(updater.detail());

    EXPECT_EQ(sim.unitMemory(Base + c.address, image.size()), image);
    // The preparations erased blocks 1 to 5: what the file does not write
    // there reads 0xFF; block 0 is never prepared.
    auto untouched = [](uint32_t a) { return QByteArray(1, (a - Base) / 0x4000 == 0 ? '\0' : '\xFF'); };
    EXPECT_EQ(sim.unitMemory(Base + c.address - 1, 1), untouched(Base + c.address - 1));
    EXPECT_EQ(sim.unitMemory(Base + c.address + image.size(), 1), untouched(Base + c.address + image.size()));
    EXPECT_EQ(sim.unitMemory(0x05037F, 1), QByteArray(1, '\xAA'));

    // The marker is cleared before the first data byte and set after the last.
    QList<QByteArray> want = preparations();
    want << hex("310005037f01ff");
    for (const TestRecord& r : records) want << writeFrames(r);
    want << hex("310005037f01aa") << hex("55");
    EXPECT_EQ(commandsReceived(), want);
    EXPECT_TRUE(ui.events.contains("buttons on"));
    EXPECT_FALSE(ui.visible);
}

const ToolCase toolCases[] = {
    {"objcopy_S1_16", "objcopy", 1, 16, 0x1000},  {"objcopy_S1_20", "objcopy", 1, 20, 0x1000},
    {"objcopy_S1_32", "objcopy", 1, 32, 0x1000},  {"objcopy_S2_16", "objcopy", 2, 16, 0x012000},
    {"objcopy_S2_20", "objcopy", 2, 20, 0x012000}, {"objcopy_S2_32", "objcopy", 2, 32, 0x012000},
    {"objcopy_S3_16", "objcopy", 3, 16, 0x1000},  {"objcopy_S3_20", "objcopy", 3, 20, 0x1000},
    {"objcopy_S3_32", "objcopy", 3, 32, 0x1000},  {"srec_cat_S1_16", "srec_cat", 1, 16, 0x0800},
    {"srec_cat_S1_20", "srec_cat", 1, 20, 0x0800}, {"srec_cat_S1_32", "srec_cat", 1, 32, 0x0800},
    {"srec_cat_S2_16", "srec_cat", 2, 16, 0x010400}, {"srec_cat_S2_20", "srec_cat", 2, 20, 0x010400},
    {"srec_cat_S2_32", "srec_cat", 2, 32, 0x010400}, {"srec_cat_S3_16", "srec_cat", 3, 16, 0x3000},
    {"srec_cat_S3_20", "srec_cat", 3, 20, 0x3000}, {"srec_cat_S3_32", "srec_cat", 3, 32, 0x3000},
};

INSTANTIATE_TEST_SUITE_P(Table, ToolFiles, ::testing::ValuesIn(toolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A unit that keeps its bytes over a block preparation, with the marker of a
// complete firmware: an update that breaks off (the cable is pulled) leaves
// the marker cleared, never the old "complete".
TEST_F(FirmwareSim, BrokenUpdateOnAUnitThatDoesNotEraseLeavesNoMarker)
{
    sim.setUnitMemory(0x05037F, QByteArray(1, '\xAA'));
    qorsim::Faults f;
    f.keepOnPrepare = true;
    f.hangUpAfter = 10 + 1 + 3;  // preparations, marker cleared, three data frames
    sim.setFaults(f);
    QByteArray body;
    for (int r = 0; r < 4; ++r)
        body += srecLine(1, uint32_t(0x0400 + r * 20), patternBytes(20, r)) + "\n";
    EXPECT_EQ(updater.run(writeUpdateFile(body + "S9030000FC\n")), UpdateResult::NotAcknowledged);
    EXPECT_EQ(sim.unitMemory(0x05037F, 1), QByteArray(1, '\xFF'));
}

// The file is checked whole before anything is sent: a spoilt third record
// leaves the unit as it was.
TEST_F(FirmwareSim, WrongChecksumSendsNothing)
{
    const ToolCase c{"", "objcopy", 1, 16, 0x1000};
    if (QStandardPaths::findExecutable(c.tool).isEmpty()) GTEST_SKIP() << "objcopy not installed";
    const QByteArray image = patternBytes(160, 9);
    QList<QByteArray> lines = makeSRecords(c, image).split('\n');
    // Lines: S0, then data records; spoil the third data record's checksum.
    ASSERT_TRUE(lines[3].startsWith("S1"));
    QByteArray& bad = lines[3];
    const qsizetype last = bad.size() - (bad.endsWith('\r') ? 2 : 1);   // objcopy ends lines with CR LF
    bad[last] = bad[last] == '0' ? '1' : '0';
    ASSERT_EQ(updater.run(writeUpdateFile(lines.join('\n'))), UpdateResult::WrongChecksum);

    EXPECT_EQ(sim.unitMemory(Base + 0x1000, 160), QByteArray(160, '\0'));
    EXPECT_EQ(sim.unitMemory(0x05037F, 1), QByteArray(1, '\0'));
    EXPECT_TRUE(commandsReceived().isEmpty());
    ASSERT_EQ(ui.events.size(), 1);
    EXPECT_TRUE(ui.events[0].startsWith("stop Update: Wrong Checksum\nline 5: checksum ")) << qPrintable(ui.events[0]);
}

} // namespace
