// qorctl config-read, config-write and firmware, run as a program against
// every fault of the simulated unit: exit status and the exact messages on
// stderr, what the unit holds afterwards, and the folder: a file at
// config-read's target stays byte for byte as it was unless the read
// completed, and no temporary file is left behind.
#include "FaultRig.h"

#include "../QorctlProcess.h"
#include "../../TestApp.h"
#include "../../maintenance/SRecordText.h"
#include "config/ConfigControls.h"
#include "config/ConfigRecord.h"

#include <QCoreApplication>
#include <QProcess>

#include <vector>

using faultsc::Fault;

namespace {

constexpr int Com = 5;
constexpr uint32_t ConfigAddress = 0x058000;
constexpr uint32_t MarkerAddress = 0x05BFFF;
constexpr uint32_t FirmwareImage = 0x041000;

QCoreApplication& app() { return testApp<QCoreApplication>(); }

enum class Command { ConfigRead, ConfigWrite, Firmware };

const char* commandName(Command c)
{
    switch (c) {
    case Command::ConfigRead: return "ConfigRead";
    case Command::ConfigWrite: return "ConfigWrite";
    case Command::Firmware: return "Firmware";
    }
    return "?";
}

// Frames answered before the break: the identification, then half the transfer.
int midway(Command c)
{
    switch (c) {
    case Command::ConfigRead: return 1 + 2;   // reads at 0 and 16
    case Command::ConfigWrite: return 1 + 6;  // prepare, poll, marker cleared, data at 0, 8, 16
    case Command::Firmware: return 1 + 14;    // five preparations, marker cleared, a record and a half
    }
    return 0;
}

// Frames answered in the SilentAtEnd rows: every data frame, not the marker
// nor the closing command.
int atEnd(Command c)
{
    return c == Command::ConfigWrite ? 1 + 10 : 1 + 17;
}

// No unit found: one line with the cause, the search's log only with -v.
const char* const NoUnit =
    "QOR Communication Problem: no answer on COM5: is the unit switched on, and the cable plugged in at both ends?\n";
const char* const Refused =
    "QOR Communication Problem: the device on COM5 answers, but refuses the identification or answers garbled: is it "
    "the QOR digital, at 19200 baud, on a sound cable?\n";
const char* const ReadFailed = "Error while Transmission!\nNothing was loaded; the configuration shown is unchanged.\n";
const char* const FrameFailed = "Error while Transmission!\nThe configuration was not saved.\n";
const char* const FirmwareFrameFailed = "Error while Transmission!\nline 3: write at 0x04101a not acknowledged\n";
const char* const Lost = "Connection to the QOR digital lost. Check the cable and the adapter.\n";
const char* const LostSave =
    "Connection to the QOR digital lost. Check the cable and the adapter.\nThe configuration was not saved.\n";
const char* const FirmwareLost =
    "Connection to the QOR digital lost. Check the cable and the adapter.\nThe unit's firmware is incomplete: run the "
    "update again.\nline 3: write at 0x04101a not acknowledged\n";

struct Row {
    Command command;
    Fault fault;
    int exitCode;
    const char* err;
    int bytes;  // config-write / firmware: leading bytes written to the unit
};

const Row rows[] = {
    {Command::ConfigRead, Fault::Clean, 0, "", 56},
    {Command::ConfigRead, Fault::Silent, 1, NoUnit, 0},
    {Command::ConfigRead, Fault::Refuse, 1, Refused, 0},
    {Command::ConfigRead, Fault::BadChecksum, 1, Refused, 0},
    {Command::ConfigRead, Fault::Noise, 0, "", 56},
    {Command::ConfigRead, Fault::SilentAfter, 1, ReadFailed, 0},
    {Command::ConfigRead, Fault::BusyPolls, 0, "", 56},
    {Command::ConfigRead, Fault::HangUp, 1, Lost, 0},
    {Command::ConfigRead, Fault::LateUnder, 0, "", 56},

    {Command::ConfigWrite, Fault::Clean, 0, "", 56},
    {Command::ConfigWrite, Fault::Silent, 1, NoUnit, 0},
    {Command::ConfigWrite, Fault::Refuse, 1, Refused, 0},
    {Command::ConfigWrite, Fault::BadChecksum, 1, Refused, 0},
    {Command::ConfigWrite, Fault::Noise, 0, "", 56},
    {Command::ConfigWrite, Fault::SilentAfter, 1, FrameFailed, 24},
    {Command::ConfigWrite, Fault::BusyPolls, 0, "", 56},
    {Command::ConfigWrite, Fault::HangUp, 1, LostSave, 24},
    // Every data frame went through, but the marker (a write like them) was never
    // acknowledged: the configuration is not complete in the unit.
    {Command::ConfigWrite, Fault::SilentAtEnd, 1, FrameFailed, 56},
    {Command::ConfigWrite, Fault::LateUnder, 0, "", 56},
    {Command::ConfigWrite, Fault::NeverReady, 1, "Error while Transmission\nThe configuration was not saved.\n", 0},

    {Command::Firmware, Fault::Clean, 0, "", 48},
    {Command::Firmware, Fault::Silent, 1, NoUnit, 0},
    {Command::Firmware, Fault::Refuse, 1, Refused, 0},
    {Command::Firmware, Fault::BadChecksum, 1, Refused, 0},
    {Command::Firmware, Fault::Noise, 0, "", 48},
    {Command::Firmware, Fault::SilentAfter, 1, FirmwareFrameFailed, 26},
    {Command::Firmware, Fault::BusyPolls, 0, "", 48},
    {Command::Firmware, Fault::HangUp, 1, FirmwareLost, 26},
    {Command::Firmware, Fault::SilentAtEnd, 1, "Error while Transmission!\nmarker at 0x05037f not acknowledged\n", 48},
    {Command::Firmware, Fault::LateUnder, 0, "", 48},
    {Command::Firmware, Fault::NeverReady, 1, "Error while Transmission\nunit not ready after preparing block 4\n", 0},
};

void PrintTo(const Row& r, std::ostream* os) { *os << faultsc::rowName(commandName(r.command), r.fault); }

// A record as the program's controls leave it (what config-read saves).
QByteArray shownRecord(int seed)
{
    qor::config::ConfigRecord r;
    r.setMagic();
    r.setVersion(1, 10);
    for (int i = 4; i < 25; ++i)
        r.set(i, static_cast<uint8_t>((i * seed) % 3));
    qor::config::ConfigControls controls;
    controls.show(r);
    controls.collect(r);
    return QByteArray(reinterpret_cast<const char*>(r.data()), qor::config::ConfigRecord::Size);
}

class QorctlFaults : public ::testing::TestWithParam<Row> {
protected:
    faultsc::UnitOnPty unit{Com};

    struct Run {
        int exitCode = -1;
        QString out, err;
    };
    Run qorctl(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_PORT_DIR", unit.portDir());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(unit.dir.path());
        p.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl",
                QStringList{"-q", "-com", QString::number(Com)} + args);
        EXPECT_TRUE(p.waitForFinished(110000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }
};

TEST_P(QorctlFaults, Table)
{
    app();
    const Row& row = GetParam();
    unit.start(false);
    auto& sim = unit.sim;
    const QByteArray onUnit = shownRecord(1), fromFile = shownRecord(2), oldTarget = QByteArray(56, 'x');
    ASSERT_NE(onUnit.mid(16, 8), fromFile.mid(16, 8));
    sim.setUnitMemory(ConfigAddress, onUnit);

    const QByteArray image = patternBytes(48, 7);
    QByteArray firmware = "QOR digital firmware update\n";
    for (int r = 0; r < 3; ++r)
        firmware += srecLine(1, 0x1000 + uint32_t(r * 16), image.mid(r * 16, 16)) + "\n";
    faultsc::writeFile(unit.dir.filePath("fw.txt"), firmware + "S9030000FC\n");
    faultsc::writeFile(unit.dir.filePath("in.tlq"), fromFile);
    faultsc::writeFile(unit.dir.filePath("out.tlq"), oldTarget);
    const faultsc::Snapshot filesBefore = faultsc::snapshot(unit.dir.path());
    faultsc::applyFault(sim, row.fault, midway(row.command), atEnd(row.command));

    QStringList args;
    switch (row.command) {
    case Command::ConfigRead: args << "config-read" << "out.tlq"; break;
    case Command::ConfigWrite: args << "config-write" << "in.tlq"; break;
    case Command::Firmware: args << "firmware" << "fw.txt"; break;
    }
    const Run run = qorctl(args);

    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(run.err, QString::fromLatin1(row.err));
    const bool ok = row.exitCode == 0;
    const bool marked = ok;
    const QString out = !ok                                ? ""
                        : row.command == Command::Firmware    ? "firmware written: 3 records, 48 bytes\n"
                        : row.command == Command::ConfigWrite ? "Configuration saved to the unit\n"
                                                              : "";
    EXPECT_EQ(run.out, out);

    faultsc::Snapshot filesWanted = filesBefore;
    if (row.command == Command::ConfigRead && ok)
        filesWanted["out.tlq"] = onUnit;
    EXPECT_EQ(faultsc::snapshot(unit.dir.path()), filesWanted);

    // The unit.
    // A block the unit prepared reads 0xFF where nothing was written; the
    // marker is set only by a transfer that went through.
    const QByteArray configNow = sim.unitMemory(ConfigAddress, 56);
    const bool prepared = row.err != QLatin1String(NoUnit) && row.err != QLatin1String(Refused);
    if (row.command == Command::ConfigWrite) {
        EXPECT_EQ(configNow, fromFile.left(row.bytes) + (prepared ? QByteArray(56 - row.bytes, '\xFF') : onUnit.mid(row.bytes)));
        EXPECT_EQ(sim.unitMemory(MarkerAddress, 1), QByteArray(1, marked ? '\x55' : prepared ? '\xFF' : '\0'));
    } else {
        EXPECT_EQ(configNow, onUnit);
        EXPECT_EQ(sim.unitMemory(MarkerAddress, 1), QByteArray(1, '\0'));
    }
    if (row.command == Command::Firmware) {
        EXPECT_EQ(sim.unitMemory(FirmwareImage, 48), image.left(row.bytes) + QByteArray(48 - row.bytes, '\0'));
        EXPECT_EQ(sim.unitMemory(0x05037F, 1), QByteArray(1, marked ? '\xAA' : prepared ? '\xFF' : '\0'));
    } else {
        EXPECT_EQ(sim.unitMemory(FirmwareImage, 48), QByteArray(48, '\0'));
    }
}

INSTANTIATE_TEST_SUITE_P(FaultsConfigQorctl, QorctlFaults, ::testing::ValuesIn(rows), [](const auto& info) {
    return faultsc::rowName(commandName(info.param.command), info.param.fault);
});

// Faults in what the unit holds, in the files and in the names rather than on the
// line: the refusal and its message, nothing written to the unit, and the folder as
// it was (an existing target byte for byte, no temporary file left).
enum class Content { AsUsual, UnitWithoutRecord, NotAConfigFile, BadLine, NoDataRecords, WrappingAddress, ReadOnlyTarget };

struct FileRow {
    const char* name;
    Content content;
    std::vector<QByteArray> words;  // after "-q -com 5"
    rlim_t fileSizeLimit;           // 0: none
    int exitCode;
    const char* err;
    const char* written;            // the file config-read wrote, or nullptr
};
void PrintTo(const FileRow& r, std::ostream* os) { *os << r.name; }

const QByteArray LongName = QByteArray(251, 'n') + ".tlq";  // 255 bytes, the longest name there is
const char* const NotUtf8 =
    "qorctl: \"out\\xFF.tlq\" is not text in the system's encoding; a file of that name cannot be used (rename it)\n";
const char* const Wraps =
    "Invalid File\nline 2: S3 record at 0xFFFFFFF8 (16 bytes) wraps past the end of the unit's address space\n";
const char* const NoData = "Invalid File\nno data records (S1, S2 or S3)\n";

const FileRow fileRows[] = {
    {"ConfigRead_NoConfigurationRecord", Content::UnitWithoutRecord, {"config-read", "out.tlq"}, 0, 1,
     "The unit holds no configuration record (it does not start with \"br\"); nothing written.\n", nullptr},
    // A target the user may not change stays as it is.
    {"ConfigRead_ReadOnlyTarget", Content::ReadOnlyTarget, {"config-read", "out.tlq"}, 0, 1,
     "Cannot write out.tlq\nout.tlq is read-only: you may not change it. Save under another name, or make the file "
     "writable first.\n",
     nullptr},
    {"ConfigRead_NameOf255Bytes", Content::AsUsual, {"config-read", LongName}, 0, 0, "", LongName.constData()},
    {"ConfigRead_NotUtf8Name", Content::AsUsual, {"config-read", "out\xff.tlq"}, 0, 2, NotUtf8, nullptr},
    // qorctl falls back on no default configuration, and does not say it would.
    {"ConfigWrite_NotAConfigFile", Content::NotAConfigFile, {"config-write", "in.tlq"}, 0, 1,
     "Wrong File Format\nnot a configuration file (it does not start with \"br\")\n", nullptr},
    {"Firmware_BadLine", Content::BadLine, {"firmware", "fw.txt"}, 0, 1,
     "Wrong Checksum\nline 3: checksum B7, expected B6\n", nullptr},
    {"Firmware_NoDataRecords", Content::NoDataRecords, {"firmware", "fw.txt"}, 0, 1, NoData, nullptr},
    {"Firmware_WrappingAddress", Content::WrappingAddress, {"firmware", "fw.txt"}, 0, 1, Wraps, nullptr},
    {"FirmwareCheck_NoDataRecords", Content::NoDataRecords, {"firmware", "--check", "fw.txt"}, 0, 1, NoData, nullptr},
    {"FirmwareCheck_WrappingAddress", Content::WrappingAddress, {"firmware", "--check", "fw.txt"}, 0, 1, Wraps,
     nullptr},
};

class QorctlFileFaults : public ::testing::TestWithParam<FileRow> {
protected:
    faultsc::UnitOnPty unit{Com};
};

TEST_P(QorctlFileFaults, Table)
{
    app();
    const FileRow& row = GetParam();
    unit.start(false);
    auto& sim = unit.sim;
    const QByteArray onUnit = shownRecord(1);
    sim.setUnitMemory(ConfigAddress, row.content == Content::UnitWithoutRecord ? QByteArray(56, '\0') : onUnit);
    const QByteArray configBefore = sim.unitMemory(ConfigAddress, 56);

    QByteArray firmware = "QOR digital firmware update\n";
    switch (row.content) {
    case Content::BadLine: firmware += srecLine(1, 0x1000, patternBytes(16)) + "\nS1031234B7\n"; break;
    case Content::NoDataRecords: firmware += "S00600004844521B\n\x01\x02\xff junk\nS9030000FC\n"; break;
    case Content::WrappingAddress: firmware += srecLine(3, 0xFFFFFFF8, patternBytes(16)) + "\n"; break;
    default: firmware += srecLine(1, 0x1000, patternBytes(16)) + "\n"; break;
    }
    faultsc::writeFile(unit.dir.filePath("fw.txt"), firmware);
    faultsc::writeFile(unit.dir.filePath("in.tlq"), row.content == Content::NotAConfigFile ? QByteArray(56, 'x')
                                                                                          : shownRecord(2));
    faultsc::writeFile(unit.dir.filePath("out.tlq"), QByteArray(56, 'x'));
    if (row.content == Content::ReadOnlyTarget)
        ASSERT_TRUE(QFile::setPermissions(unit.dir.filePath("out.tlq"), QFile::ReadOwner | QFile::ReadGroup));
    const faultsc::Snapshot filesBefore = faultsc::snapshot(unit.dir.path());

    QList<QByteArray> words{"-q", "-com", QByteArray::number(Com)};
    for (const QByteArray& w : row.words) words << w;
    const QorctlRun run = runQorctl(unit.dir.path(), unit.portDir(), words, row.fileSizeLimit);

    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(run.err, QString::fromLatin1(row.err));
    EXPECT_EQ(run.out, "");
    faultsc::Snapshot filesWanted = filesBefore;
    if (row.written) filesWanted[QString::fromLatin1(row.written)] = onUnit;
    EXPECT_EQ(faultsc::snapshot(unit.dir.path()), filesWanted);

    // Nothing was written to the unit; a refused file or name never even opened the line.
    for (const auto& f : sim.transcript())
        if (f.direction == qorsim::Frame::In) {
            EXPECT_NE(uint8_t(f.payload.at(0)), 0x31) << f.text.toStdString();
            EXPECT_NE(uint8_t(f.payload.at(0)), 0x32) << f.text.toStdString();
        }
    if (row.content != Content::AsUsual && row.content != Content::UnitWithoutRecord) {
        EXPECT_EQ(sim.framesReceived(), 0);
    }
    if (row.exitCode == 2) {
        EXPECT_EQ(sim.framesReceived(), 0);
    }
    EXPECT_EQ(sim.unitMemory(ConfigAddress, 56), configBefore);
    EXPECT_EQ(sim.unitMemory(FirmwareImage, 16), QByteArray(16, '\0'));
    EXPECT_EQ(sim.unitMemory(0x05037F, 1), QByteArray(1, '\0'));
}

INSTANTIATE_TEST_SUITE_P(FaultsConfigQorctl, QorctlFileFaults, ::testing::ValuesIn(fileRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
