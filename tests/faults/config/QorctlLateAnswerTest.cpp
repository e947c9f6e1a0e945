// qorctl config-write and firmware against a unit that acknowledges its memory writes late,
// just under, at and over the 500 ms answer window, at 19200 baud. An acknowledgement names
// no frame: one that comes after its window must never count for a later frame. Whatever the
// delay, a transfer either ends with everything written and marked (exit 0), or fails (exit 1).
#include "../QorctlProcess.h"
#include "../../TestApp.h"
#include "../../maintenance/SRecordText.h"
#include "config/ConfigControls.h"
#include "config/ConfigRecord.h"
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int Com = 5;
constexpr uint8_t MemWriteCode = 0x31;
constexpr uint32_t ConfigAddress = 0x058000;
constexpr uint32_t ConfigMarkerAddress = 0x05BFFF;
constexpr uint32_t FirmwareImage = 0x041000;  // where S1 address 0x1000 lands
constexpr uint32_t FirmwareMarkerAddress = 0x05037F;

enum class Outcome { Done, Failed, Either };

struct Row {
    const char* name;
    bool firmware;    // else config-write
    int delayMs;      // every memory write acknowledged this late
    int silentAfter;  // frames the unit answers before it falls silent (-1: never)
    int imageBytes;   // firmware image size
    Outcome outcome;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

const Row rows[] = {
    {"ConfigWrite_JustUnderTheWindow", false, 490, -1, 0, Outcome::Done},
    {"ConfigWrite_AtTheWindow", false, 500, -1, 0, Outcome::Either},
    // The unit takes the record up to a point, acknowledging each write 100 ms late, then
    // falls silent: it holds a partial record and no end marker.
    {"ConfigWrite_OverTheWindowThenSilent", false, 600, 17, 0, Outcome::Failed},
    {"Firmware_JustUnderTheWindow", true, 490, -1, 48, Outcome::Done},
    {"Firmware_1KiB_JustOverTheWindow", true, 510, -1, 1024, Outcome::Failed},
};

class QorctlLateAnswers : public ::testing::TestWithParam<Row> {};

// A record as the program's controls leave it, so that what reaches the unit is the file.
QByteArray shownRecord()
{
    qor::config::ConfigRecord r;
    r.setMagic();
    r.setVersion(1, 10);
    for (int i = 4; i < 25; ++i) r.set(i, static_cast<uint8_t>((i * 2) % 3));
    qor::config::ConfigControls controls;
    controls.show(r);
    controls.collect(r);
    return QByteArray(reinterpret_cast<const char*>(r.data()), qor::config::ConfigRecord::Size);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST_P(QorctlLateAnswers, CompleteOrFailed)
{
    testApp<QCoreApplication>();
    const Row& row = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ports = dir.filePath("ports");
    qorsim::Options o;
    o.pace = true;
    qorsim::Simulator sim(o);
    QString error;
    ASSERT_TRUE(sim.start(ports, Com, &error)) << error.toStdString();
    qorsim::Faults faults;
    faults.answerDelayMs[MemWriteCode] = row.delayMs;
    faults.silentAfter = row.silentAfter;
    sim.setFaults(faults);

    const QByteArray record = shownRecord();
    const QByteArray image = patternBytes(row.imageBytes, 5);
    QList<QByteArray> words{"-q", "-com", QByteArray::number(Com)};
    if (row.firmware) {
        QByteArray text = "QOR digital firmware update\n";
        for (int at = 0; at < image.size(); at += 16)
            text += srecLine(1, 0x1000 + uint32_t(at), image.mid(at, 16)) + "\n";
        writeFile(dir.filePath("fw.txt"), text + "S9030000FC\n");
        words << "firmware" << "fw.txt";
    } else {
        writeFile(dir.filePath("in.tlq"), record);
        words << "config-write" << "in.tlq";
    }
    const QorctlRun run = runQorctl(dir.path(), ports, words, 0, 100000);
    sim.stop();

    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << qPrintable(run.err);
    if (row.outcome == Outcome::Done) {
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    } else if (row.outcome == Outcome::Failed) {
        EXPECT_EQ(run.exitCode, 1);
    }
    if (run.exitCode != 0) return;  // a failure reported is all that can be asked
    // Success: the unit holds all of it, and the end marker.
    if (row.firmware) {
        EXPECT_EQ(sim.unitMemory(FirmwareImage, image.size()), image);
        EXPECT_EQ(sim.unitMemory(FirmwareMarkerAddress, 1), QByteArray(1, '\xAA'));
    } else {
        EXPECT_EQ(sim.unitMemory(ConfigAddress, record.size()), record);
        EXPECT_EQ(sim.unitMemory(ConfigMarkerAddress, 1), QByteArray(1, '\x55'));
    }
}

INSTANTIATE_TEST_SUITE_P(FaultsConfigLateAnswers, QorctlLateAnswers, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
