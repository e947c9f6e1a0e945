// qorctl config-read, config-write and firmware, run as a program against
// every fault of the simulated unit: exit status and the exact messages on
// stderr, what the unit holds afterwards, and the folder: a file at
// config-read's target stays byte for byte as it was unless the read
// completed, and no temporary file is left behind.
#include "FaultRig.h"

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
    case Command::ConfigWrite: return 1 + 5;  // prepare, poll, data at 0, 8, 16
    case Command::Firmware: return 1 + 13;    // five preparations, a record and a half
    }
    return 0;
}

// Frames answered in the SilentAtEnd rows: every data frame, not the marker
// nor the closing command.
int atEnd(Command c)
{
    return c == Command::ConfigWrite ? 1 + 9 : 1 + 16;
}

const char* const NoUnit =
    "Checking COM 5\nCOM 5 OK\nSearching REZorerove on COM5\nREZorerove not found on COM5\n"
    "Check of COM5 finished\nQOR Communication Problem\n";
const char* const FrameFailed = "Error while Transmission!\n";
const char* const FirmwareFrameFailed = "Error while Transmission!\nline 3: write at 0x04101a not acknowledged\n";
const char* const Lost = "Connection to the QOR digital lost. Check the cable and the adapter.\n";
const char* const FirmwareLost =
    "Connection to the QOR digital lost. Check the cable and the adapter.\nline 3: write at 0x04101a not acknowledged\n";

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
    {Command::ConfigRead, Fault::Refuse, 1, NoUnit, 0},
    {Command::ConfigRead, Fault::BadChecksum, 1, NoUnit, 0},
    {Command::ConfigRead, Fault::Noise, 0, "", 56},
    {Command::ConfigRead, Fault::SilentAfter, 1, FrameFailed, 0},
    {Command::ConfigRead, Fault::BusyPolls, 0, "", 56},
    {Command::ConfigRead, Fault::HangUp, 1, Lost, 0},

    {Command::ConfigWrite, Fault::Clean, 0, "", 56},
    {Command::ConfigWrite, Fault::Silent, 1, NoUnit, 0},
    {Command::ConfigWrite, Fault::Refuse, 1, NoUnit, 0},
    {Command::ConfigWrite, Fault::BadChecksum, 1, NoUnit, 0},
    {Command::ConfigWrite, Fault::Noise, 0, "", 56},
    {Command::ConfigWrite, Fault::SilentAfter, 1, FrameFailed, 24},
    {Command::ConfigWrite, Fault::BusyPolls, 0, "", 56},
    {Command::ConfigWrite, Fault::HangUp, 1, Lost, 24},
    // The marker and the closing command are not checked: reported as written.
    {Command::ConfigWrite, Fault::SilentAtEnd, 0, "", 56},

    {Command::Firmware, Fault::Clean, 0, "", 48},
    {Command::Firmware, Fault::Silent, 1, NoUnit, 0},
    {Command::Firmware, Fault::Refuse, 1, NoUnit, 0},
    {Command::Firmware, Fault::BadChecksum, 1, NoUnit, 0},
    {Command::Firmware, Fault::Noise, 0, "", 48},
    {Command::Firmware, Fault::SilentAfter, 1, FirmwareFrameFailed, 26},
    {Command::Firmware, Fault::BusyPolls, 0, "", 48},
    {Command::Firmware, Fault::HangUp, 1, FirmwareLost, 26},
    {Command::Firmware, Fault::SilentAtEnd, 0, "", 48},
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
    const bool marked = ok && row.fault != Fault::SilentAtEnd;
    const QString out = row.command == Command::Firmware && ok ? "firmware written: 3 records, 48 bytes\n" : "";
    EXPECT_EQ(run.out, out);

    faultsc::Snapshot filesWanted = filesBefore;
    if (row.command == Command::ConfigRead && ok)
        filesWanted["out.tlq"] = onUnit;
    EXPECT_EQ(faultsc::snapshot(unit.dir.path()), filesWanted);

    // The unit.
    const QByteArray configNow = sim.unitMemory(ConfigAddress, 56);
    if (row.command == Command::ConfigWrite) {
        EXPECT_EQ(configNow, fromFile.left(row.bytes) + onUnit.mid(row.bytes));
        EXPECT_EQ(sim.unitMemory(MarkerAddress, 1), QByteArray(1, marked ? '\x55' : '\0'));
    } else {
        EXPECT_EQ(configNow, onUnit);
        EXPECT_EQ(sim.unitMemory(MarkerAddress, 1), QByteArray(1, '\0'));
    }
    if (row.command == Command::Firmware) {
        EXPECT_EQ(sim.unitMemory(FirmwareImage, 48), image.left(row.bytes) + QByteArray(48 - row.bytes, '\0'));
        EXPECT_EQ(sim.unitMemory(0x05037F, 1), QByteArray(1, marked ? '\xAA' : '\0'));
    } else {
        EXPECT_EQ(sim.unitMemory(FirmwareImage, 48), QByteArray(48, '\0'));
    }
}

INSTANTIATE_TEST_SUITE_P(FaultsConfigQorctl, QorctlFaults, ::testing::ValuesIn(rows), [](const auto& info) {
    return faultsc::rowName(commandName(info.param.command), info.param.fault);
});

}  // namespace
