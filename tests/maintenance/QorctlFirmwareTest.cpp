// qorctl firmware and firmware --check, run as a program.
#include "SRecordText.h"
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

struct Result {
    // Stays -1 unless the process result is filled in.
    int status = -1;
    QString out, err;
};

class Qorctl : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Runs qorctl and waits up to 60 s. `QOR_PORT_DIR` points at the temporary "ports" folder,
    // which the simulator in the other tests also uses, so the program and the simulated unit find
    // each other. The binary is taken from `QOR_BINARY_DIR` when that variable is set, otherwise
    // from "bin" next to this test's folder.
    Result qorctl(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_PORT_DIR", dir.filePath("ports"));
        p.setProcessEnvironment(env);
        // Tests land in <build>/tests, programs in <build>/bin.
        QString build = qEnvironmentVariable("QOR_BINARY_DIR");
        if (build.isEmpty()) build = QCoreApplication::applicationDirPath() + "/..";
        p.start(build + "/bin/qorctl", args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // Always writes "fw.txt", truncating any earlier content, and prefixes the header line that
    // qorctl expects.
    QString file(const QByteArray& body)
    {
        const QString path = dir.filePath("fw.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("QOR digital firmware update\n" + body);
        return path;
    }
};

TEST_F(Qorctl, CheckSummarises)
{
    // An S0 record, two contiguous type-2 records of 32 and 8 bytes starting at 0x010000, an empty
    // type-2 record at 0x000100, and an S8 end record.
    const QByteArray body = "S00600004844521B\n" + srecLine(2, 0x010000, patternBytes(32)) + "\n" +
                            srecLine(2, 0x010020, patternBytes(8)) + "\n" + srecLine(2, 0x000100, "") + "\nS804000000FB\n";
    const Result r = qorctl({"firmware", "--check", file(body)});
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    // Three data records are counted, including the empty one, but the empty one adds neither
    // bytes nor address range: 32 + 8 = 40 bytes, 0x010000 to 0x010027. The unit address adds
    // 0x040000, giving 0x050000.
    EXPECT_EQ(r.out, "records 3\naddress range 0x010000-0x010027 (in the unit 0x050000-0x050027)\nbytes 40\n");
}

TEST_F(Qorctl, CheckNamesTheFault)
{
    struct Case {
        QByteArray body;
        bool missing;
        const char* message;
    } cases[] = {
        {"S1031234B6\nS1031234B7\n", false, "Wrong Checksum\nline 3: checksum B7, expected B6\n"},
        {"", true, "File does not exists\n"},
    };
    for (const Case& c : cases) {
        const QString path = c.missing ? dir.filePath("none.txt") : file(c.body);
        const Result r = qorctl({"firmware", "--check", path});
        // Each fault exits with status 1, writes the message to stderr, and leaves stdout empty.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.startsWith(c.message)) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty());
    }
    QFile f(dir.filePath("bad-id.txt"));
    f.open(QIODevice::WriteOnly);
    // A header line with a trailing blank is refused as an invalid file.
    f.write("QOR digital firmware update \nS1031234B6\n");
    f.close();
    const Result r = qorctl({"firmware", "--check", f.fileName()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith("Invalid File\n")) << qPrintable(r.err);
}

TEST_F(Qorctl, UpdatesTheUnit)
{
    qorsim::Simulator sim;
    // The simulated unit listens in the temporary "ports" folder as port 5, which the `-com 5`
    // argument selects.
    ASSERT_TRUE(sim.start(dir.filePath("ports"), 5));
    const QByteArray image = patternBytes(100, 4);
    QByteArray body;
    // 100 bytes in records of at most 32 bytes give 32 + 32 + 32 + 4, which is the 4 records
    // reported.
    for (int off = 0; off < image.size(); off += 32)
        body += srecLine(1, uint32_t(0x0400 + off), image.mid(off, 32)) + "\n";
    const Result r = qorctl({"-com", "5", "firmware", file(body + "S9030000FC\n")});
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, "firmware written: 4 records, 100 bytes\n");
    // File address 0x0400 lands at 0x040400 in the unit, the same 0x040000 offset that the check
    // output shows.
    EXPECT_EQ(sim.unitMemory(0x040400, image.size()), image);
    // After a full update, the unit byte at 0x05037F holds 0xAA.
    EXPECT_EQ(sim.unitMemory(0x05037F, 1), QByteArray(1, '\xAA'));
}

// Ctrl+C during the update, on a unit that keeps its bytes when a block is
// prepared and whose old firmware carried the complete marker: the update
// stops, says that the firmware is incomplete, exits 130, and no marker calls
// the half-written firmware complete.
TEST_F(Qorctl, InterruptLeavesNoCompleteMarker)
{
    qorsim::Simulator sim;
    ASSERT_TRUE(sim.start(dir.filePath("ports"), 5));
    qorsim::Faults f;
    f.keepOnPrepare = true;
    f.answerDelayMs[0x31] = 40;  // slow enough writes to be interrupted in the middle
    sim.setFaults(f);
    // Pre-sets 0xAA at 0x05037F, the byte that the next test must find changed.
    sim.setUnitMemory(0x05037F, QByteArray(1, '\xAA'));
    QByteArray body;
    // 40 records of 20 bytes each, far more than the 10 writes waited for below.
    for (int r = 0; r < 40; ++r)
        body += srecLine(1, uint32_t(0x0400 + r * 20), patternBytes(20, r)) + "\n";
    const QString path = file(body + "S9030000FC\n");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_PORT_DIR", dir.filePath("ports"));
    p.setProcessEnvironment(env);
    QString build = qEnvironmentVariable("QOR_BINARY_DIR");
    if (build.isEmpty()) build = QCoreApplication::applicationDirPath() + "/..";
    p.start(build + "/bin/qorctl", {"-com", "5", "firmware", path});
    ASSERT_TRUE(p.waitForStarted());
    // Interrupted once some data frames went through.
    int writes = 0;
    // Polls the unit's transcript every 25 ms, at most 400 times, counting incoming frames whose
    // payload starts with 0x31 until there are 10.
    for (int i = 0; i < 400 && writes < 10; ++i) {
        QThread::msleep(25);
        writes = 0;
        for (const auto& fr : sim.transcript())
            writes += fr.direction == qorsim::Frame::In && !fr.payload.isEmpty() && uint8_t(fr.payload[0]) == 0x31;
    }
    ASSERT_GE(writes, 10);
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // The program handles the signal itself: it exits normally with code 130 instead of being
    // killed by the signal.
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError())
                    .contains("The unit's firmware is incomplete: run the update again."));
    // The 0xAA set before the run has been replaced with 0xFF.
    EXPECT_EQ(sim.unitMemory(0x05037F, 1), QByteArray(1, '\xFF'));
    // Nothing after the interruption: no marker, no closing command.
    const auto t = sim.transcript();
    // Every incoming frame in the whole transcript is checked: none equals the write of 0xAA to
    // 0x05037F, and none starts with 0x55.
    for (const auto& fr : t)
        if (fr.direction == qorsim::Frame::In && !fr.payload.isEmpty()) {
            EXPECT_NE(fr.payload, QByteArray::fromHex("310005037f01aa"));
            EXPECT_NE(uint8_t(fr.payload[0]), 0x55);
        }
}

} // namespace
