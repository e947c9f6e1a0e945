// qorctl's configuration commands against the simulated unit.
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../TestApp.h"

#include <gtest/gtest.h>

namespace {

QCoreApplication& app() { return testApp<QCoreApplication>(); }

// Holds the exit code and both output streams of one qorctl run, decoded with the local 8-bit
// codec.
struct CliRun {
    int exitCode;
    QString out, err;
};

class ConfigCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(dir.isValid());
        // Starts the simulated unit as port number 5 inside the test's own port folder; qorctl
        // receives the same number through -com.
        ASSERT_TRUE(sim.start(dir.filePath("ports"), 5));
    }
    CliRun qorctl(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points qorctl at the same port folder the simulator was started in.
        env.insert("QOR_PORT_DIR", dir.filePath("ports"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        // The binary is taken from QOR_BINARY_DIR, which the test environment sets unless the
        // caller already did.
        p.start(qgetenv("QOR_BINARY_DIR") + "/bin/qorctl", QStringList{"-q", "-com", "5"} + args);
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    qorsim::Simulator sim;
};

}  // namespace

TEST_F(ConfigCli, WriteThenReadGivesTheCollectedRecord)
{
    QByteArray file("br\x01\x0a\x02\x02\x01\x01\x01\x01\x01\x00\x45\x00\x00\x00\x85\x00\x00\x00\xf6\xfb\x00\xe8\x00",
                    25);
    // The 25 given bytes plus 31 zero bytes make the 56-byte file that is compared with unit
    // memory below.
    file += QByteArray(31, '\0');
    write("in.tlq", file);
    const CliRun w = qorctl({"config-write", "in.tlq"});
    EXPECT_EQ(w.exitCode, 0) << w.err.toStdString();
    // The written bytes must land unchanged in the 56 bytes of unit memory starting at 0x058000.
    EXPECT_EQ(sim.unitMemory(0x058000, 56), file);
    EXPECT_EQ(sim.unitMemory(0x05BFFF, 1), QByteArray(1, '\x55'));

    const CliRun r = qorctl({"config-read", "out.tlq"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile out(dir.filePath("out.tlq"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Reading back must reproduce the written file byte for byte.
    EXPECT_EQ(out.readAll(), file);

    const CliRun s = qorctl({"config-show", "out.tlq"});
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_TRUE(s.out.contains("Access Internal Preset: Disabled"));
    EXPECT_TRUE(s.out.contains("Input Levels / analog Input: 10 dBu => 0 dB"));
}

TEST_F(ConfigCli, RefusedFileSendsNothing)
{
    // A 56-byte file of zeros is the one qorctl must refuse, exiting with code 1.
    write("bad.tlq", QByteArray(56, '\0'));
    sim.clearTranscript();
    const CliRun w = qorctl({"config-write", "bad.tlq"});
    EXPECT_EQ(w.exitCode, 1);
    // qorctl uses no default configuration instead, and does not claim it would.
    EXPECT_TRUE(w.err.contains("Wrong File Format\n"));
    EXPECT_FALSE(w.err.contains("Use default Configuration"));
    // Clearing the transcript first means that only frames from this run are counted, and there
    // must be none.
    EXPECT_EQ(sim.framesReceived(), 0);
}
