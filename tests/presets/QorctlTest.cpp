// qorctl as a user runs it, against the simulator on a pty.
#include "SimRig.h"

#include "presets/PresetFiles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace qor;

namespace {

// Runs the qorctl command line as a user would, against the simulator on a pty, and checks its
// output, exit status and the unit's memory. CliRig starts the simulator in a temporary port
// folder as port 3 and launches qorctl with `-q`. It can leave out the port folder or run qorctl
// under a wrapper command as another user. The tests cover identify, port refusals, byte-exact
// backup and restore, a parameterised set of failures with their messages and exit codes, diff
// output, and help for each command. The unit's preset area and the card's area are read and
// compared as fixed byte ranges.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

struct CliRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;

    CliRig()
    {
        QString error;
        EXPECT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
        putOnUnit(sim, asWritten(sampleUnitMemory()));
    }

    // `portDir` false: as on a machine with no port folder. `runAs`: a command that runs
    // qorctl as another user (setpriv ...).
    CliRun qorctl(const QStringList& args, bool portDir = true, const QStringList& runAs = {}) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (portDir)
            env.insert("QOR_PORT_DIR", dir.path());
        else
            env.remove("QOR_PORT_DIR");
        p.setProcessEnvironment(env);
        const QString program = qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl";
        if (runAs.isEmpty())
            p.start(program, QStringList{"-q"} + args);
        else
            p.start(runAs.first(), runAs.mid(1) + QStringList{program, "-q"} + args);
        // A run that has not ended within 120 seconds fails the test.
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be read gives an empty array, so the comparison fails instead of the test
    // aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // ASSERT_TRUE needs a void function; a file that cannot be created ends this helper and fails
    // the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(Qorctl, IdentifyFindsTheUnitOnItsPort)
{
    CliRig rig;
    const CliRun r = rig.qorctl({"identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Port 3 is named COM3 in the output, and the unit's firmware line follows it.
    EXPECT_EQ(r.out, "COM3: QOR digital\nQOR digital Software 2.16\n");
}

// -com takes a device path as it is: no port folder needed.
TEST(Qorctl, IdentifyOnADevicePath)
{
    CliRig rig;
    for (const QString& path : {rig.sim.ptyPath(), rig.sim.devicePath()}) {
        // `false` removes the port folder, so only the given path can lead qorctl to the pty.
        const CliRun r = rig.qorctl({"-com", path, "identify"}, false);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, path + ": QOR digital\nQOR digital Software 2.16\n");
    }
}

// A port the user may not open, and one another program holds, each say what to do.
TEST(Qorctl, PortRefusalsSayWhy)
{
    CliRig rig;
    const QString pty = rig.sim.ptyPath();
    {
        // Holds the pty open until the end of this block; qorctl must then report that the port is
        // in use.
        TComm holder;
        holder.Device = pty;
        holder.Open();
        ASSERT_TRUE(holder.isOpen());
        const CliRun r = rig.qorctl({"-com", pty, "identify"}, false);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(pty + " is in use by another program.")) << r.err.toStdString();
    }
    // A user outside the device's group (a serial port's is dialout).
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    // Switching to another user needs root; without it the rest of the test is skipped, not
    // failed.
    if (setpriv.isEmpty() || geteuid() != 0) GTEST_SKIP() << "needs root and setpriv to run as another user";
    const CliRun r = rig.qorctl({"-com", pty, "identify"}, false,
                                {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("No permission to open " + pty + ". Add your user to the group ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("then log out and in again.")) << r.err.toStdString();
    // No refused open reached the unit.
    EXPECT_EQ(rig.sim.framesReceived(), 0);
}

TEST(Qorctl, BackupAndRestoreAreByteExact)
{
    CliRig rig;
    // These 12816 bytes equal 16 + 100 × 128, matching the 16 + record × 128 offsets the diff test
    // uses.
    const QByteArray unit = rig.sim.unitMemory(0x0005C000, 12816);
    const QByteArray card = rig.sim.cardMemory(0x1000, 816);
    CliRun r = rig.qorctl({"-com", "3", "backup", rig.path("unit.qor")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(rig.path("unit.qor")), unit);
    r = rig.qorctl({"-com", "3", "backup", rig.path("card.qsm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(rig.path("card.qsm")), card);

    // Zeroes both areas so that only the restores can bring the bytes back.
    rig.sim.setUnitMemory(0x0005C000, QByteArray(12816, 0));
    rig.sim.setCardMemory(0x1000, QByteArray(816, 0));
    r = rig.qorctl({"-com", "3", "restore", rig.path("unit.qor")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = rig.qorctl({"-com", "3", "restore-card", rig.path("card.qsm")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Ranks, checksums and dates on the unit are this program's own (written today).
    EXPECT_EQ(rig.sim.unitMemory(0x0005C000, 12816), unit);
    EXPECT_EQ(rig.sim.cardMemory(0x1000, 816), card);
}

struct CliFailure {
    const char* what;
    QStringList args;
    void (*setup)(CliRig&);
    int exitCode;
    const char* stderrText;
    bool unitUntouched;
};
void PrintTo(const CliFailure& c, std::ostream* os) { *os << c.what; }

class QorctlFailure : public ::testing::TestWithParam<CliFailure> {};

TEST_P(QorctlFailure, MessageAndExitStatus)
{
    const CliFailure& c = GetParam();
    CliRig rig;
    writeFile(rig.path("short.qor"), QByteArray(100, 'x'));
    writeFile(rig.path("good.qsm"), rig.sim.cardMemory(0x1000, 816));
    writeFile(rig.path("good.qor"), rig.sim.unitMemory(0x0005C000, 12816));
    // Flips bit 0 of byte 12, the same byte the checksum case sets on the unit at 0x0005C00C.
    QByteArray badCrc = rig.sim.unitMemory(0x0005C000, 12816);
    badCrc[12] = char(badCrc[12] ^ 1);
    writeFile(rig.path("badcrc.qor"), badCrc);
    c.setup(rig);
    // Taken after setup, so the comparison covers only what qorctl itself writes.
    const QByteArray before = rig.sim.unitMemory(0x0005C000, 12816) + rig.sim.cardMemory(0x1000, 816);
    QStringList args;
    // "DIR" in a case's arguments is replaced by the rig's temporary folder.
    for (QString a : c.args) args << a.replace("DIR", rig.dir.path());
    const CliRun r = rig.qorctl(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.stderrText))) << r.err.toStdString();
    if (c.unitUntouched) {
        EXPECT_EQ(rig.sim.unitMemory(0x0005C000, 12816) + rig.sim.cardMemory(0x1000, 816), before);
    }
}

const CliFailure cliFailures[] = {
    {"silent unit", {"identify"}, [](CliRig& r) { r.sim.setFaults({.silent = true}); }, 1,
     "QOR Communication Problem", true},
    {"backup card without card", {"backup", "DIR/x.qsm"}, [](CliRig& r) { r.sim.setCardPresent(false); }, 1,
     "Smartcard not present.\nPlease insert card and try again.", true},
    {"qor backup with a blank card in the slot", {"backup", "DIR/x.qor"},
     [](CliRig& r) { r.sim.setCardMemory(0x1000, QByteArray(816, 0)); }, 0, "Invalid smartcard data.", true},
    {"qsm backup with a blank card in the slot", {"backup", "DIR/x.qsm"},
     [](CliRig& r) { r.sim.setCardMemory(0x1000, QByteArray(816, 0)); }, 1, "Invalid smartcard data.", true},
    {"qor backup with a wrong area checksum", {"backup", "DIR/x.qor"},
     [](CliRig& r) { r.sim.setUnitMemory(0x0005C00C, QByteArray(1, 1)); }, 1, "Invalid QOR checksum.", true},
    {"restore a short file", {"restore", "DIR/short.qor"}, [](CliRig&) {}, 1, "Invalid Preset Data File.", true},
    {"restore a file with a wrong checksum", {"restore", "DIR/badcrc.qor"}, [](CliRig&) {}, 1,
     "Invalid Preset File Checksum.", true},
    {"restore a missing file", {"restore", "DIR/none.qor"}, [](CliRig&) {}, 1, "Error reading file.", true},
    {"restore not allowed", {"restore", "DIR/good.qor"}, [](CliRig& r) { r.sim.setPermissions(0, 0); }, 1,
     "Save to QOR not allowed.\nPlease run QOR configuration to enable this feature.", true},
    {"card locked", {"restore-card", "DIR/good.qsm"}, [](CliRig& r) { r.sim.setPermissions(1, 1); }, 1,
     "Save to SmartCard not allowed.\nPlease run QOR configuration to enable this feature.", true},
    {"wrong extension", {"restore", "DIR/good.qsm"}, [](CliRig&) {}, 2, "usage: qorctl [-com N] restore FILE.qor",
     true},
    {"unknown command", {"frobnicate"}, [](CliRig&) {}, 2, "unknown command frobnicate", true},
};
INSTANTIATE_TEST_SUITE_P(Cases, QorctlFailure, ::testing::ValuesIn(cliFailures));

TEST(Qorctl, DiffNamesPresetsAndWords)
{
    CliRig rig;
    QByteArray a = rig.sim.unitMemory(0x0005C000, 12816);
    QByteArray b = a;
    // Changes one byte of record DisplayToRecord(11), at offset 0x48 inside it. The raw diff
    // reports this as moduleWord[7] of preset 12 going from 0x10000A16 to 0x10000A55.
    b[16 + DisplayToRecord(11) * 128 + 0x48] = 0x55; // preset 12, compressor word
    writeFile(rig.path("a.qor"), a);
    writeFile(rig.path("b.qor"), b);
    CliRun r = rig.qorctl({"diff", "--raw", rig.path("a.qor"), rig.path("b.qor")});
    // diff exits with 1 when the files differ, and with 0 and no output when they match.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.startsWith("Preset 12: \"Voice 978\" | \"Voice 978\"\n  moduleWord[7] compressor: 0x10000A16 | 0x10000A55\n"))
        << r.out.toStdString();
    r = rig.qorctl({"diff", rig.path("a.qor"), rig.path("a.qor")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(Qorctl, EveryCommandHasHelp)
{
    CliRig rig;
    for (const char* command : {"identify", "backup", "restore", "restore-card", "diff"}) {
        const CliRun r = rig.qorctl({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << command;
        // Each help text starts with that command's usage line.
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: qorctl [-com N] %1").arg(command))) << command;
    }
    // Asking for help never talks to the unit.
    EXPECT_EQ(rig.sim.framesReceived(), 0);
}
