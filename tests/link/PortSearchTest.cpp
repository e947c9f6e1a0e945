// Port search over fake ports: command line, log lines, the question, `connected`.
#include "link/Comm.h"
#include "link/UnitSession.h"
#include "link/Commands.h"
#include "link/FakePort.h"
#include "link/Frame.h"
#include "link/LineTiming.h"
#include "link/PortSearch.h"
#include "PtyPeer.h"
#include "SearchTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

namespace {

// The table pins the parsing rules: a leading "COM" and a minus sign are ignored, leading zeros
// drop out, a number too large for an int is clamped to INT_MAX rather than wrapping, and text
// with no digits gives 0.
TEST(LinkPortNumber, PortNumberFromArgument)
{
    struct { const char* arg; int port; } cases[] = {
        {"3", 3}, {"12", 12}, {"COM3", 3}, {"3a", 30}, {"", 0}, {"x", 0},
        {"-3", 3}, {"007", 7}, {"99999999999999999999", INT_MAX},
    };
    for (auto c : cases) EXPECT_EQ(portNumber(QString::fromLatin1(c.arg)), c.port) << c.arg;
}

// Only a lone argument or the value after "-com" names a port; a second loose argument ("x", "5")
// or a "-com" with nothing after it gives 0. The last "-com" wins, the flag is case-sensitive, and
// a device path never yields a number here.
TEST(LinkPortNumber, RequestedPortFromCommandLine)
{
    struct { QStringList args; int port; } cases[] = {
        {{}, 0},
        {{"-com", "7"}, 7},
        {{"5"}, 5},
        {{"x", "5"}, 0},
        {{"-com"}, 0},
        {{"COM3"}, 3},
        {{"a", "-com", "2"}, 2},
        {{"-com", "7", "x"}, 7},
        {{"-com", "1", "-com", "4"}, 4},
        {{"-COM", "4"}, 0},
        {{"-com", "/dev/ttyUSB1"}, 0},
        {{"/dev/ttyUSB1"}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(requestedPort(c.args), c.port) << c.args.join(' ').toStdString();
}

// A path names the device itself; its digits must never turn into a port number.
TEST(LinkPortNumber, DevicePathFromCommandLine)
{
    // portRequest fills either com or device, never both: whichever "-com" comes last decides, and
    // the earlier one is dropped entirely. A path only counts as a lone argument or after "-com",
    // so "x /dev/ttyUSB0" gives neither.
    struct { QStringList args; int com; QString device; } cases[] = {
        {{"-com", "/dev/ttyUSB0"}, 0, "/dev/ttyUSB0"},
        {{"-com", "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"}, 0,
         "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"},
        {{"/dev/ttyACM2"}, 0, "/dev/ttyACM2"},
        {{"./pty"}, 0, "./pty"},
        {{"-com", "/dev/ttyUSB1", "-com", "4"}, 4, ""},
        {{"-com", "4", "-com", "/dev/ttyUSB1"}, 0, "/dev/ttyUSB1"},
        {{"x", "/dev/ttyUSB0"}, 0, ""},
    };
    for (const auto& c : cases) {
        const PortRequest r = portRequest(c.args);
        EXPECT_EQ(r.com, c.com) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.device, c.device) << c.args.join(' ').toStdString();
    }
}

// Every numbered port resolves under /fake through the port directory override, and the factory
// lets the comm open a new fake port for each device the search tries.
class LinkSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        portDir.set("/fake");
        line = std::make_shared<FakeLine>();
        comm.setPortFactory(FakePort::factory(line));
        comm.setPort(std::make_unique<FakePort>(line));
    }
    // The device answers only an Identify frame, with an answer frame carrying the given identity;
    // every other frame gets no reply.
    void unitOn(int com, const QByteArray& identity = "QOR digital")
    {
        line->devices[dev(com)].respond = [identity](const QByteArray& w) {
            return frame::decode(w) == Cmd::single(Cmd::Identify) ? frame::answer(identity) : QByteArray();
        };
    }
    // Touching the map entry creates a device with default settings, so the port opens; the tests
    // use it as a port where nothing answers.
    void silentOn(int com) { line->devices[dev(com)]; }
    static QString dev(int com) { return QStringLiteral("/fake/COM%1").arg(com); }
    // Counts the Identify payloads written to one device; the bool comparison adds 0 or 1 per
    // payload.
    int identifiesTo(int com) const
    {
        int n = 0;
        for (const auto& p : line->payloads(dev(com))) n += p == Cmd::single(Cmd::Identify);
        return n;
    }

    PortDirOverride portDir;
    std::shared_ptr<FakeLine> line;
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    RecordingUi ui;
    // Starts true, so tests that expect false prove SearchPort cleared it.
    bool connected = true;
};

const QString noDevice = QStringLiteral("No such file or directory");

// COM1 has no device, COM2 is silent and COM3 has the unit; the counts show the search gives up on
// COM2 after its tries and stops at the first port that answers, never reaching COM4.
TEST_F(LinkSearch, FindsUnitOnThirdPort)
{
    silentOn(2);
    unitOn(3);
    ASSERT_TRUE(SearchPort(comm, {}, ui, &connected));
    EXPECT_EQ(ui.log, logUnitOnThirdPort());
    EXPECT_EQ(ui.asked, 0);
    EXPECT_TRUE(connected);
    EXPECT_EQ(comm.Com, 3);
    EXPECT_EQ(comm.Repeat, 3);
    EXPECT_TRUE(comm.isOpen());
    EXPECT_EQ(identifiesTo(2), 5);  // five tries on the silent port
    EXPECT_EQ(identifiesTo(3), 1);
    EXPECT_EQ(identifiesTo(4), 0);
}

// With "-com 7" the unit on COM1 is never sent an Identify, so no scan of the other ports happens.
TEST_F(LinkSearch, RequestedPortIsTheOnlyOneProbed)
{
    unitOn(1);
    unitOn(7);
    ASSERT_TRUE(SearchPort(comm, {"-com", "7"}, ui, &connected));
    EXPECT_EQ(ui.log, QStringList({"Checking COM 7", "COM 7 OK", "Searching REZorerove on COM7"}));
    EXPECT_EQ(identifiesTo(1), 0);
    EXPECT_TRUE(connected);
}

// Two loose arguments name no port, so the search scans from COM 1 and finds the unit on COM4.
TEST_F(LinkSearch, TwoArgumentsWithoutComProbeAllPorts)
{
    unitOn(4);
    ASSERT_TRUE(SearchPort(comm, {"x", "5"}, ui, &connected));
    EXPECT_EQ(ui.log.first(), "Checking COM 1");
    EXPECT_EQ(ui.log.last(), "Searching REZorerove on COM4");
    EXPECT_TRUE(connected);
}

// Only the unit ends the search: a device that answers as something else counts as not found.
TEST_F(LinkSearch, ForeignDeviceDoesNotStopTheSearch)
{
    struct {
        const char* name;
        // The ports' identities are set per case; a port with an empty identity gets no device at
        // all.
        QByteArray on1, on2;  // identification answered on ports 1 and 2; empty: no device
        int com;              // the port the link is left on (the last one opened)
        bool asked, connected;
        int identifiesTo2;
    } cases[] = {
        {"foreign on 1, unit on 2", "XYZ modem", "QOR digital", 2, false, true, 1},
        {"foreign only", "XYZ modem", "", 1, true, false, 0},
        {"unit on 1, foreign on 2", "QOR digital", "XYZ modem", 1, false, true, 0},
        {"answer shorter than QOR", "QO", "QOR digital", 2, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line->devices.clear();
        if (!c.on1.isEmpty()) unitOn(1, c.on1);
        if (!c.on2.isEmpty()) unitOn(2, c.on2);
        ui = RecordingUi();
        // Seeded with the opposite of the expected outcome, so the check shows SearchPort wrote
        // the flag either way.
        connected = !c.connected;
        // An empty adapter list keeps the search to the numbered ports.
        ASSERT_TRUE(SearchPort(comm, {}, ui, &connected, [] { return QStringList(); }));
        EXPECT_EQ(comm.Com, c.com);
        EXPECT_EQ(ui.asked, c.asked ? 1 : 0);
        EXPECT_EQ(connected, c.connected);
        // Port 1 holds a device that answers in every case, so exactly one Identify goes there
        // whether it is the unit or foreign; "QO" counts as foreign like any other identity.
        EXPECT_EQ(identifiesTo(1), 1);  // an answer on the first try
        EXPECT_EQ(identifiesTo(2), c.identifiesTo2);
        // When port 1 is not the unit, its answer is logged as not found and the check of that
        // port ends before COM 2 is tried.
        if (c.on1 != "QOR digital") {
            EXPECT_EQ(ui.log.mid(0, 5), QStringList({"Checking COM 1", "COM 1 OK", "Searching REZorerove on COM1",
                                                     "REZorerove not found on COM1", "Check of COM1 finished"}));
        }
        // Cleared so the next case's Identify counts start from zero.
        line->writes.clear();
    }
}

// The same through the real serial code, with devices on pseudo-terminals.
TEST(LinkSearchOnPtys, ForeignDeviceDoesNotStopTheSearch)
{
    struct {
        const char* name;
        const char* on1;  // identification answered on COM1 and COM2; nullptr: no device
        const char* on2;
        int com;
        bool asked, connected;
        int framesTo2;
    } cases[] = {
        {"foreign on 1, unit on 2", "XYZ modem", "QOR digital", 2, false, true, 1},
        {"foreign only", "XYZ modem", nullptr, 1, true, false, 0},
        {"unit on 1", "QOR digital", "XYZ modem", 1, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary port folder, so the COM1 and COM2 links of one case
        // never meet those of another.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        PortDirOverride portDir;
        portDir.set(dir.path().toLocal8Bit());
        PtyPeer peers[2];
        // Atomic because each peer's reader thread increments its counter while the test thread
        // reads it.
        std::atomic<int> frames[2] = {0, 0};
        const char* ids[2] = {c.on1, c.on2};
        for (int i = 0; i < 2; ++i) {
            if (!ids[i]) continue;
            const QByteArray answer = frame::answer(ids[i]);
            std::atomic<int>* n = &frames[i];
            // The peer sends the whole answer frame after every frame end it reads, and counts
            // each one.
            peers[i].reply = [answer, n] {
                ++*n;
                return answer;
            };
            ASSERT_TRUE(peers[i].start(QDir(dir.path()).filePath(QStringLiteral("COM%1").arg(i + 1))));
        }
        TComm comm;
        SessionToken token = SessionToken::join(comm);  // the test is one action on the line
        RecordingUi ui;
        bool connected = !c.connected;
        ASSERT_TRUE(SearchPort(comm, {}, ui, &connected, [] { return QStringList(); }));
        EXPECT_EQ(comm.Com, c.com);
        EXPECT_EQ(ui.asked, c.asked ? 1 : 0);
        EXPECT_EQ(connected, c.connected);
        EXPECT_EQ(frames[0], 1);
        EXPECT_EQ(frames[1], c.framesTo2);
        comm.Com = 0;
        comm.Open();  // lets go of the pty before the peers go
    }
}

// COM1 is silent, COM2 busy, COM3 opens but refuses the serial settings and COM4 is absent; each
// failure kind logs its own line. The user's answer to the question becomes SearchPort's return
// value, while connected ends false either way.
TEST_F(LinkSearch, NoUnitAsks)
{
    struct { bool answer; bool goOn; } cases[] = {{false, false}, {true, true}};
    for (auto c : cases) {
        silentOn(1);
        line->devices[dev(2)].busy = true;
        line->devices[dev(3)].refuseSettings = true;
        ui = RecordingUi();
        ui.answer = c.answer;
        connected = true;
        EXPECT_EQ(SearchPort(comm, {}, ui, &connected), c.goOn);
        EXPECT_EQ(ui.asked, 1);
        EXPECT_FALSE(connected);
        const QStringList expected = {
            "Checking COM 1", "COM 1 OK", "Searching REZorerove on COM1", "REZorerove not found on COM1",
            "Check of COM1 finished",
            "Checking COM 2", "Device or resource busy", "Check of COM2 finished",
            "Checking COM 3", "COM 3 OK", "Invalid argument", "Check of COM3 finished",
            "Checking COM 4", noDevice, "Check of COM4 finished",
        };
        EXPECT_EQ(ui.log, expected);
        EXPECT_EQ(comm.Com, 1);  // the last port opened for a probe
    }
}

// The largest number an argument can name is probed once; the search must not step past it.
TEST_F(LinkSearch, LargestRequestedPortIsProbedOnce)
{
    // With INT_MAX requested the log shows one port checked and no other, so the search never
    // steps to a following number, which would overflow.
    ui.answer = true;
    EXPECT_TRUE(SearchPort(comm, {"99999999999999999999"}, ui, &connected));
    EXPECT_EQ(ui.log, QStringList({"Checking COM 2147483647", noDevice, "Check of COM2147483647 finished"}));
    EXPECT_EQ(ui.asked, 1);
    EXPECT_FALSE(connected);
}

// After ports 1 to 4 come the USB adapters, each logged by its device name.
TEST_F(LinkSearch, UsbAdaptersFollowTheNumberedPorts)
{
    // After COM 1 to 4 the adapter list is probed in its own order; the log names each adapter by
    // path. The search ends on /dev/ttyUSB3, so /dev/ttyUSB4 is never written to.
    silentOn(2);
    line->devices["/dev/ttyUSB0"].busy = true;
    line->devices["/dev/ttyUSB1"];  // an adapter with nothing (or a silent unit) behind it
    line->devices["/dev/ttyUSB3"].respond = [](const QByteArray& w) {
        return frame::decode(w) == Cmd::single(Cmd::Identify) ? frame::answer("QOR digital") : QByteArray();
    };
    int listed = 0;
    const SerialDeviceList usb = [&listed] {
        ++listed;
        return QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB3", "/dev/ttyUSB4"};
    };
    ASSERT_TRUE(SearchPort(comm, {}, ui, &connected, usb));
    const QStringList expected = {
        "Checking COM 1", noDevice, "Check of COM1 finished",
        "Checking COM 2", "COM 2 OK", "Searching REZorerove on COM2", "REZorerove not found on COM2",
        "Check of COM2 finished",
        "Checking COM 3", noDevice, "Check of COM3 finished",
        "Checking COM 4", noDevice, "Check of COM4 finished",
        "Checking /dev/ttyACM0", noDevice, "Check of /dev/ttyACM0 finished",
        "Checking /dev/ttyUSB0", "Device or resource busy", "Check of /dev/ttyUSB0 finished",
        "Checking /dev/ttyUSB1", "/dev/ttyUSB1 OK", "Searching REZorerove on /dev/ttyUSB1",
        "REZorerove not found on /dev/ttyUSB1", "Check of /dev/ttyUSB1 finished",
        "Checking /dev/ttyUSB3", "/dev/ttyUSB3 OK", "Searching REZorerove on /dev/ttyUSB3",
    };
    EXPECT_EQ(ui.log, expected);
    // The adapter list is fetched once per search, not once per adapter.
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(connected);
    EXPECT_EQ(comm.Device, "/dev/ttyUSB3");
    EXPECT_EQ(comm.portLabel(), "/dev/ttyUSB3");
    // Found on an adapter, the link is named by Device and Com stays 0.
    EXPECT_EQ(comm.Com, 0);
    EXPECT_EQ(line->payloads("/dev/ttyUSB1").size(), 5);  // the usual five tries
    EXPECT_EQ(line->payloads("/dev/ttyUSB4").size(), 0);
}

// A requested port or device is the only one probed: no adapters are listed then.
TEST_F(LinkSearch, RequestedDeviceIsTheOnlyOneProbed)
{
    line->devices["/dev/ttyUSB3"].respond = [](const QByteArray&) { return frame::answer("QOR digital"); };
    int listed = 0;
    const SerialDeviceList usb = [&listed] {
        ++listed;
        return QStringList{"/dev/ttyUSB3"};
    };
    struct { QStringList args; QStringList log; } cases[] = {
        {{"-com", "/dev/ttyUSB3"}, {"Checking /dev/ttyUSB3", "/dev/ttyUSB3 OK", "Searching REZorerove on /dev/ttyUSB3"}},
        {{"-com", "/dev/ttyUSB9"}, {"Checking /dev/ttyUSB9", noDevice, "Check of /dev/ttyUSB9 finished"}},
        {{"-com", "6"}, {"Checking COM 6", noDevice, "Check of COM6 finished"}},
    };
    // Each case runs a fresh search on the same comm; the device path, a missing device and a
    // numbered port alike leave the adapter list unread.
    for (const auto& c : cases) {
        ui = RecordingUi();
        SearchPort(comm, c.args, ui, &connected, usb);
        EXPECT_EQ(ui.log, c.log) << c.args.join(' ').toStdString();
    }
    EXPECT_EQ(listed, 0);
}

// A port folder that links COM1 to an adapter (the old way) does not get it probed twice.
TEST_F(LinkSearch, AdapterLinkedAsNumberedPortIsProbedOnce)
{
    // COM1 is a symlink to the adapter file, and the same path is also returned as an adapter.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString adapter = tmp.filePath("ttyUSB0");
    QFile(adapter).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(adapter, tmp.filePath("COM1")));
    portDir.set(tmp.path().toLocal8Bit());
    line->devices[tmp.filePath("COM1")];  // silent
    line->devices[adapter];
    EXPECT_FALSE(searchUnit(comm, 0, ui, [&] { return QStringList{adapter}; }));
    // Four checks means the four numbered ports were tried and the listed adapter, already reached
    // through COM1, was skipped.
    EXPECT_EQ(ui.log.filter("Checking").size(), 4);
    // Nothing went out under the adapter's own path; the silent COM1 was the only way it was
    // probed.
    EXPECT_EQ(line->payloads(adapter).size(), 0);
}

TEST_F(LinkSearch, SilentProbeCostsFiveWindows)
{
    silentOn(5);
    const qint64 t0 = line->nowUs;
    EXPECT_TRUE(SearchPort(comm, {"5"}, ui, &connected));
    const qint64 tookMs = (line->nowUs - t0) / 1000;
    // Five answer windows, each counted from when the frame has left the wire, and the quiet
    // waits between them that keep a late answer from counting for the next try.
    const int wire = linetiming::wireMs(frame::build(Cmd::single(Cmd::Identify)).size(), 19200);
    EXPECT_GE(tookMs, 5 * 500 + 4 * linetiming::QuietGuardMs);
    // The upper bound allows, per try, the wire time before the window starts plus 2 ms of slack.
    EXPECT_LE(tookMs, 5 * (500 + wire + 2) + 4 * linetiming::QuietGuardMs);
}

}  // namespace

namespace {

TEST(LinkPortNumber, DeviceNames)
{
    // The override is cleared first so the platform's own device names show.
    PortDirOverride portDir;
    portDir.unset();
#ifdef Q_OS_WIN
    EXPECT_EQ(portDevice(3), "\\\\.\\COM3");
#else
    // Off Windows, COMn maps to /dev/ttyS with n minus one: COM1 is ttyS0 and COM3 is ttyS2.
    EXPECT_EQ(portDevice(1), "/dev/ttyS0");
    EXPECT_EQ(portDevice(3), "/dev/ttyS2");
#endif
    // With a port folder set, COMn becomes a file of that name inside it, with no offset and any
    // number of digits.
    portDir.set("/tmp/ports");
    EXPECT_EQ(portDevice(3), "/tmp/ports/COM3");
    EXPECT_EQ(portDevice(12), "/tmp/ports/COM12");
}

}  // namespace
