// The real serial code (QSerialPort on a pseudo-terminal) against the unit simulator.
#include "Hex.h"
#include "PtyPeer.h"
#include "SearchTestSupport.h"
#include "link/Comm.h"
#include "link/UnitSession.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/OpenFailure.h"
#include "link/PortSearch.h"
#include "link/Searchu.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder, which SetUp makes the port folder. Simulators started
// through startSim create their ports there under their COM number, so COMn in a test means the
// simulator started with n.
class LinkE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Done only after the folder is known to be valid. RequestedDevicePathNeedsNoPortFolder
        // undoes it with unset().
        portDir.set(dir.path().toLocal8Bit());
    }
    // Uses EXPECT rather than ASSERT because gtest allows fatal assertions only in functions
    // returning void. A failed start is recorded and the simulator is still returned.
    std::unique_ptr<qorsim::Simulator> startSim(int com, qorsim::Options o = {})
    {
        auto s = std::make_unique<qorsim::Simulator>(o);
        QString error;
        EXPECT_TRUE(s->start(dir.path(), com, &error)) << error.toStdString();
        return s;
    }
    // The port number must be set before Open. If the open fails, the message shows the port's own
    // error string.
    void openOn(int com)
    {
        comm.Com = com;
        comm.Open();
        ASSERT_TRUE(comm.isOpen()) << comm.port()->errorString().toStdString();
    }
    // Keeps only the frames the unit received, as raw bytes in arrival order, so tests compare
    // exactly what the link wrote.
    static QList<QByteArray> rawIn(const qorsim::Simulator& s)
    {
        QList<QByteArray> out;
        for (const auto& f : s.transcript())
            if (f.direction == qorsim::Frame::In) out << f.raw;
        return out;
    }

    QTemporaryDir dir;
    PortDirOverride portDir;
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
};

// COM2 stays silent, COM3 answers and COM1 has no port. The search must stop at COM3 after one
// identify frame without asking the user anything. The silent port must have received five frames
// before the search moved on.
TEST_F(LinkE2e, SearchFindsUnitOnCom3)
{
    qorsim::Faults silent;
    silent.silent = true;
    auto mute = startSim(2);
    mute->setFaults(silent);
    auto unit = startSim(3);
    RecordingUi ui;
    bool connected = false;
    ASSERT_TRUE(SearchPort(comm, {}, ui, &connected));
    EXPECT_EQ(ui.log, logUnitOnThirdPort());
    EXPECT_EQ(ui.asked, 0);
    EXPECT_TRUE(connected);
    EXPECT_EQ(comm.Com, 3);
    EXPECT_EQ(rawIn(*unit), QList<QByteArray>({hex("04 F0 0A 30 08")}));
    EXPECT_EQ(rawIn(*mute).size(), 5);
}

// The unit as a separate program: qorsim on COM3, a silent one on COM2, nothing on COM1.
TEST_F(LinkE2e, SearchFindsQorsimProgramOnCom3)
{
    // The binary is found through QOR_BINARY_DIR, and QOR_PORT_DIR makes both processes create
    // their ports in this test's folder.
    const QString qorsim = qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorsim";
    const QString transcript = dir.filePath("com3.txt");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_PORT_DIR", dir.path());
    QProcess mute, unit;
    for (QProcess* p : {&mute, &unit}) {
        p->setProcessEnvironment(env);
        // Error output goes to the test log, while standard output stays readable for the
        // readiness line below.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    mute.start(qorsim, {"--port", "2", "--silent"});
    unit.start(qorsim, {"--port", "3", "--transcript", transcript});
    for (QProcess* p : {&mute, &unit}) {
        // The program prints its link once it serves.
        ASSERT_TRUE(p->waitForReadyRead(10000)) << qorsim.toStdString();
        EXPECT_TRUE(p->readLine().contains("/COM"));
    }

    RecordingUi ui;
    bool connected = false;
    // The result is kept and checked only after the programs end, so a failed check cannot leave
    // them running.
    const bool goOn = SearchPort(comm, {}, ui, &connected);
    comm.Com = 0;
    comm.Open();  // let go of the port before the program ends
    for (QProcess* p : {&mute, &unit}) {
        p->terminate();
        EXPECT_TRUE(p->waitForFinished(10000));
        EXPECT_EQ(p->exitCode(), 0);
    }

    EXPECT_TRUE(goOn);
    EXPECT_EQ(ui.log, logUnitOnThirdPort());
    EXPECT_TRUE(connected);
    QFile t(transcript);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    // Expects exactly one request in and one answer out, so the search sent nothing more to COM3.
    const QList<QByteArray> lines = t.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("in  Identify | 04 F0 0A 30 08")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("out answer n=11")) << lines[1].toStdString();
}

TEST_F(LinkE2e, FramesOnTheWireAndMemoryRead)
{
    auto unit = startSim(3);
    openOn(3);
    const QByteArray header = hex("19 01 01 20 05 00 00 00 0A 0B 0C 0D 0E 0F 10 11");
    unit->setUnitMemory(Cmd::PresetAreaHeaderAddress, header);

    LinkGate gate(comm);
    // Marked connected directly, skipping the search.
    gate.connected = true;
    gate.SendModuleParam(26, 3, 0x00000A00);
    EXPECT_EQ(comm.State, 3);
    // SendUntil returns 0 once the memory read reaches State 6 within the allowed tries. The 16
    // stored bytes must equal the header placed in the simulator's memory.
    ASSERT_EQ(SendUntil(gate, Cmd::memRead(Cmd::PresetAreaHeaderAddress), Cmd::MemReadTries, 6), 0);
    EXPECT_EQ(comm.EmpfAnz, 16);
    EXPECT_EQ(show(QByteArray(reinterpret_cast<const char*>(comm.rxBuffer()), 16)), show(header));
    // The write is checked by reading the simulator's memory back, not only by the State it
    // returns.
    ASSERT_EQ(SendUntil(comm, Cmd::memWrite(0x5C010, hex("01 02 03")), Cmd::MemWriteTries, 3), 0);
    EXPECT_EQ(unit->unitMemory(0x5C010, 3), hex("01 02 03"));

    // There are exactly three incoming frames, so each command went out once with no retry.
    const QList<QByteArray> expected = {
        frame::build(hex("73 02 80 68 03 00 00 00 0A 00")),
        hex("04 B0 0A 20 0A 25 C0 0A 20 8B 08"),
        frame::build(hex("31 00 05 C0 10 03 01 02 03")),
    };
    EXPECT_EQ(rawIn(*unit), expected);
}

TEST_F(LinkE2e, FaultsEndInFailureStates)
{
    auto unit = startSim(3);
    openOn(3);
    comm.Repeat = 0;
    struct Case {
        const char* name;
        qorsim::Faults faults;
        QByteArray payload;
        int state;
    };
    qorsim::Faults none, silent, refuse, bad, noise;
    silent.silent = true;
    refuse.refuse = true;
    bad.badChecksum = true;
    noise.noise = true;
    // The cases run in order on one open port, with the faults switched between sends. Silence
    // ends in 4, while a refusal or a bad checksum ends in 5. Noise between frames still gives 6,
    // and the last case shows the link works again.
    const Case cases[] = {
        {"silent data request", silent, Cmd::memRead(0), 4},
        {"silent plain command", silent, Cmd::single(Cmd::KeepAlive), 4},
        {"refused", refuse, Cmd::memRead(0), 5},
        {"refused plain", refuse, Cmd::prepareBlock(7), 5},
        {"bad checksum", bad, Cmd::single(Cmd::GetVersion), 5},
        {"noise between frames", noise, Cmd::single(Cmd::GetVersion), 6},
        {"healthy again", none, Cmd::single(Cmd::GetVersion), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unit->setFaults(c.faults);
        comm.Send(c.payload);
        EXPECT_EQ(comm.State, c.state);
        // After silence or a bad checksum, no answer bytes are kept.
        if (c.state == 4 || c.faults.badChecksum) {
            EXPECT_EQ(comm.EmpfAnz, 0);
        }
    }
    // The buffer now holds the answer to the last healthy request.
    EXPECT_EQ(comm.EmpfAnz, 2);
    EXPECT_EQ(show(QByteArray(reinterpret_cast<const char*>(comm.rxBuffer()), 2)), show(hex("02 16")));
}

TEST_F(LinkE2e, PtyClosedMidTransaction)
{
    auto unit = startSim(3);
    openOn(3);
    qorsim::Faults silent;
    silent.silent = true;
    unit->setFaults(silent);
    // This fires only if Send keeps processing events while it waits. Stopping the simulator then
    // closes the pty during the wait.
    QTimer::singleShot(50, [&] { unit->stop(); });
    // The pty's hang-up ends the wait: the device is gone (State 20), not merely silent.
    comm.Send(Cmd::memRead(0));
    EXPECT_EQ(comm.State, TComm::OpenFailed);
    EXPECT_TRUE(comm.lost());
    // A second send on the lost port must return at once and leave the state unchanged.
    comm.Repeat = 1;
    comm.Send(Cmd::single(Cmd::KeepAlive));  // nothing to write to: no crash, no wait
    EXPECT_EQ(comm.State, TComm::OpenFailed);
    EXPECT_FALSE(comm.waiting());
}

// The paced simulator keeps the wait open long enough for the zero-interval timer to fire. Each
// tick calls Send from inside the outer wait. Only one frame may reach the unit, and the outer
// read must still complete with its 16 bytes.
TEST_F(LinkE2e, TimerTickInsideWaitIsDropped)
{
    qorsim::Options paced;
    paced.pace = true;
    auto unit = startSim(3, paced);
    openOn(3);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        comm.Send(Cmd::single(Cmd::KeepAlive));
    });
    timer.start();
    comm.Send(Cmd::memRead(Cmd::PresetAreaHeaderAddress));
    timer.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(comm.State, 6);
    EXPECT_EQ(comm.EmpfAnz, 16);
    EXPECT_EQ(rawIn(*unit).size(), 1);
}

// Opening a port this process already holds must fail with State 20. The error text must come from
// inUseText for the simulator's device path, and searchUnit must log that same text between its
// start and end lines.
TEST_F(LinkE2e, SecondOpenOfTheSamePortFails)
{
    auto unit = startSim(3);
    openOn(3);
    TComm other;
    other.Com = 3;
    other.Open();
    EXPECT_EQ(other.State, 20);
    EXPECT_FALSE(other.isOpen());
    // Said in words that point at the other program, in the search log as well.
    EXPECT_EQ(other.port()->errorString(), inUseText(unit->devicePath()));
    RecordingUi ui;
    EXPECT_FALSE(searchUnit(other, 3, ui));
    EXPECT_EQ(ui.log, QStringList({"Checking COM 3", inUseText(unit->devicePath()), "Check of COM3 finished"}));
}

// A device path is opened as it is, with or without a port folder.
TEST_F(LinkE2e, RequestedDevicePathNeedsNoPortFolder)
{
    // With no port folder, both the pty path and the device path passed after -com must open as
    // given. A memory read afterwards must be answered.
    auto unit = startSim(3);
    portDir.unset();
    for (const QString& path : {unit->ptyPath(), unit->devicePath()}) {
        RecordingUi ui;
        bool connected = false;
        ASSERT_TRUE(SearchPort(comm, {"-com", path}, ui, &connected)) << path.toStdString();
        EXPECT_EQ(ui.log, QStringList({"Checking " + path, path + " OK", "Searching REZorerove on " + path}));
        EXPECT_TRUE(connected);
        comm.Send(Cmd::memRead(Cmd::PresetAreaHeaderAddress));
        EXPECT_EQ(comm.State, TComm::Answered);
    }
}

// Adapters the system lists come after ports 1 to 4, each by its device name (ptys stand in).
TEST_F(LinkE2e, SearchGoesOnToListedAdapters)
{
    // COM9 lies outside ports 1 to 4, so only the lister passed below can reach it.
    auto unit = startSim(9);  // COM9 in the port folder: never probed by number
    const QString gone = dir.filePath("ttyUSB7");
    RecordingUi ui;
    bool connected = false;
    // The lister returns a missing path first, then the simulator's pty. The search must log the
    // missing one as absent, go on to the pty, and set comm.Device to it.
    ASSERT_TRUE(SearchPort(comm, {}, ui, &connected, [&] { return QStringList{gone, unit->ptyPath()}; }));
    QStringList expected;
    for (int p = 1; p <= 4; ++p)
        expected << QStringLiteral("Checking COM %1").arg(p) << "No such file or directory"
                 << QStringLiteral("Check of COM%1 finished").arg(p);
    const QString pty = unit->ptyPath();
    expected << "Checking " + gone << "No such file or directory" << "Check of " + gone + " finished"
             << "Checking " + pty << pty + " OK" << "Searching REZorerove on " + pty;
    EXPECT_EQ(ui.log, expected);
    EXPECT_TRUE(connected);
    EXPECT_EQ(comm.Device, pty);
    EXPECT_EQ(rawIn(*unit), QList<QByteArray>({hex("04 F0 0A 30 08")}));
}

// Bad answers through the real port: each ends in a failure State, none hangs.
TEST_F(LinkE2e, BadLineThroughRealPort)
{
    // The peer answers on COM5 with a reply chosen for each case, so malformed answers reach the
    // real port code.
    PtyPeer peer;
    ASSERT_TRUE(peer.start(dir.path() + "/COM5"));
    openOn(5);
    // Sixty filler bytes between the two end bytes make a 62-byte answer.
    QByteArray longAnswer(1, char(0x02));
    longAnswer += QByteArray(60, 'x') + QByteArray(1, char(0x03));
    struct Case {
        const char* name;
        QByteArray reply;
        bool flood;
        int state;
    } cases[] = {
        {"truncated", hex("02 41"), false, 4},
        {"over-long", longAnswer, false, 5},
        {"empty answer", hex("02 03"), false, 5},
        {"noise only", hex("00 01 20 7F FF"), false, 4},
        {"endless sender", {}, true, 4},
        {"good answer after all that", frame::answer("QOR"), false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray reply = c.reply;
        // The reply is copied into the lambda, so the peer does not depend on the loop variable.
        peer.reply = [reply] { return reply; };
        peer.flood = c.flood;
        comm.Send(Cmd::memRead(0));
        // Flooding is switched off right after the send, so the next case starts on a quiet line.
        peer.flood = false;
        EXPECT_EQ(comm.State, c.state);
        // Even the over-long answer and the endless sender must not fill the receive store.
        EXPECT_LT(comm.EmpfAnz, TComm::RxStoredMax);
    }
    // Three bytes are left from the final good answer.
    EXPECT_EQ(comm.EmpfAnz, 3);
}

// No unit anywhere: the real window shows the log of all four ports and No ends it.
TEST_F(LinkE2e, NoUnitShowsSearchWindow)
{
    auto other = startSim(2);  // answers, but on a port the request leaves out
    TSearchForm form;
    QString shownLog;
    // Runs once the modal search window's event loop starts. It captures the log shown and clicks
    // BitBtn2 to end the dialog.
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget() == &form) {
            shownLog = form.Memo->toPlainText();
            QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        }
    });
    // Starts as true so the test sees SearchPort clear it.
    bool connected = true;
    // "-com 4" limits the search to COM4, so the answering simulator on COM2 must never receive a
    // frame.
    EXPECT_FALSE(SearchPort(comm, {"-com", "4"}, form, &connected));
    EXPECT_FALSE(connected);
    EXPECT_EQ(shownLog, "Checking COM 4\nNo such file or directory\nCheck of COM4 finished");
    EXPECT_TRUE(rawIn(*other).isEmpty());
}

}  // namespace
