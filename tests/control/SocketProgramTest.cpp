// The three programs that serve a control socket, as processes against the simulator: a
// socket path someone else holds is neither trusted nor removed, qorctl refuses to take an
// answer from it, and SIGTERM or SIGINT leave no socket file behind. Each program gets a
// runtime folder of its own. Rows that need another user (65534) run as root only.
#include "Squatter.h"
#include "Waiting.h"
#include "../packaging/VncKeyboard.h"

#include "control/ControlName.h"
#include "sim/Simulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Programs are found under QOR_BINARY_DIR/bin. If the variable is unset, the path starts at
// "/bin".
QString binary(const QString& name) { return qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/" + name; }

enum class Program { Serve, Panel, Tlq };

// One program against the simulated unit on COM3, in a folder of its own.
struct ProgramRig {
    // dir owns every path below and is removed with the rig. run is handed to the programs as
    // XDG_RUNTIME_DIR, and open is a folder that any user may write in.
    QTemporaryDir dir;
    QString ports = dir.filePath("ports"), run = dir.filePath("run"), open = dir.filePath("open");
    QString folder = run + "/qor";
    // socket is where the programs are expected to bind: the name localSocketName gives to COM3 in
    // the ports folder, placed in run/qor.
    QString socket = folder + "/" + qor::control::localSocketName(ports + "/COM3");
    qorsim::Simulator sim;
    QProcess app;
    QString log;
    // env() reads this flag each time it runs, so it must be set before start or qorctl.
    bool withoutRuntimeFolder = false;

    ProgramRig()
    {
        for (const QString& d : {ports, run, dir.filePath("skin"), dir.filePath("config"), dir.filePath("tmp")})
            QDir().mkpath(d);
        QDir().mkpath(open);
        // Another user gets through to the open folder, not into anything else here.
        ::chmod(QFile::encodeName(dir.path()).constData(), 0711);
        ::chmod(QFile::encodeName(run).constData(), 0700);
        ::chmod(QFile::encodeName(open).constData(), 01777);
        // The runtime folder's own "qor", as a program made it before.
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QString error;
        // The simulator serves unit 3 in ports, which matches the "-com 3" passed to every
        // program.
        EXPECT_TRUE(sim.start(ports, 3, &error)) << error.toStdString();
        const QDir skin(qEnvironmentVariable("QOR_BINARY_DIR") + "/packaging/skin");
        // Skin files are copied into the rig's skin folder, which becomes the started program's
        // working directory.
        for (const QString& f : skin.entryList(QDir::Files)) QFile::copy(skin.filePath(f), dir.filePath("skin/" + f));
        // Standard error is gathered into log as it arrives, so tests can wait for a message and
        // print all of it when a check fails.
        QObject::connect(&app, &QProcess::readyReadStandardError,
                         [this] { log += QString::fromLocal8Bit(app.readAllStandardError()); });
    }
    ~ProgramRig()
    {
        // kill rather than terminate, so a program that ignores signals still ends before dir is
        // removed.
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
    QProcessEnvironment env() const
    {
        // Only the variables that locate ports, the runtime folder, config and temporary files are
        // replaced, so nothing the program writes lands outside dir.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QOR_PORT_DIR", ports);
        // A system service has no runtime folder (its socket goes to $TMPDIR/qor-<uid>).
        if (withoutRuntimeFolder) e.remove("XDG_RUNTIME_DIR");
        else e.insert("XDG_RUNTIME_DIR", run);
        e.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        e.insert("TMPDIR", dir.filePath("tmp"));
        // offscreen lets the windowed programs run without a display.
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }
    // Started as a user starts it; Tlq's password typed on Qt's VNC platform.
    bool start(Program p)
    {
        QProcessEnvironment e = env();
        // Only Tlq gets a VNC port. freePort picks an unused one so that runs side by side don't
        // collide.
        const uint16_t vncPort = p == Program::Tlq ? VncKeyboard::freePort() : 0;
        if (p == Program::Tlq) e.insert("QT_QPA_PLATFORM", QStringLiteral("vnc:size=640x480:port=%1").arg(vncPort));
        app.setProcessEnvironment(e);
        app.setWorkingDirectory(dir.filePath("skin"));
        switch (p) {
        case Program::Serve: app.start(binary("qorctl"), {"-com", "3", "serve"}); break;
        case Program::Panel: app.start(binary("Qorremote"), {"-com", "3"}); break;
        case Program::Tlq: app.start(binary("Tlq"), {"-com", "3"}); break;
        }
        if (!app.waitForStarted(10000)) return false;
        if (p != Program::Tlq) return true;
        VncKeyboard vnc;
        bool connected = false;
        // The wait ends when VNC connects or the process has died, after at most 20 s. connected
        // records which of the two happened.
        waitUntil([&] { return (connected = vnc.connectTo(vncPort, 1000)) || app.state() == QProcess::NotRunning; }, 20000);
        // Typing waits for the first paint, so the window is up before the keys arrive.
        return connected && vnc.waitForPaint() && vnc.typeLine("QORdigital");
    }
    bool ended(int ms = 20000)
    {
        return waitUntil([&] { return app.state() == QProcess::NotRunning; }, ms);
    }
    // qorctl runs with the same environment so that it looks for the socket where the program put
    // it.
    QorctlResult qorctl(const QStringList& args) { return qorctlBeside(env(), args); }
};

const char* programName(Program p)
{
    switch (p) {
    case Program::Serve: return "Serve";
    case Program::Panel: return "Qorremote";
    case Program::Tlq: return "Tlq";
    }
    // Reached only for a value outside Program, since the switch covers all three.
    return "";
}

// ---- SIGTERM and SIGINT ----

struct SignalRow {
    Program program;
    int signal;
    bool withoutRuntimeFolder = false;
};

// gtest prints a failing row through this as the program, the signal number and an optional note.
void PrintTo(const SignalRow& r, std::ostream* os)
{
    *os << programName(r.program) << " " << r.signal << (r.withoutRuntimeFolder ? " without XDG_RUNTIME_DIR" : "");
}

class EndBySignal : public ::testing::TestWithParam<SignalRow> {};

TEST_P(EndBySignal, LeavesNoSocketFile)
{
    const SignalRow& row = GetParam();
    ProgramRig rig;
    // Without XDG_RUNTIME_DIR, the socket is expected in tmp/qor-<euid> under the same file name.
    if (row.withoutRuntimeFolder) {
        rig.withoutRuntimeFolder = true;
        rig.socket = rig.dir.filePath(QStringLiteral("tmp/qor-%1/").arg(::geteuid())) + QFileInfo(rig.socket).fileName();
    }
    ASSERT_TRUE(rig.start(row.program)) << rig.log.toStdString();
    // The socket file appearing shows the program has bound it. Up to 30 s is allowed for startup
    // and for Tlq's password.
    ASSERT_TRUE(waitUntil([&] { return exists(rig.socket); }, 30000)) << rig.log.toStdString();
    // A program that serves answers there.
    EXPECT_EQ(rig.qorctl({"status"}).exitCode, 0) << rig.log.toStdString();
    ::kill(pid_t(rig.app.processId()), row.signal);
    ASSERT_TRUE(rig.ended()) << rig.log.toStdString();
    // A normal exit with code 0 shows the signal was caught and handled. Being killed by it would
    // show as a crash exit.
    EXPECT_EQ(rig.app.exitStatus(), QProcess::NormalExit) << rig.log.toStdString();
    EXPECT_EQ(rig.app.exitCode(), 0) << rig.log.toStdString();
    EXPECT_FALSE(exists(rig.socket)) << rig.log.toStdString();
}

// Each program gets both signals, plus one row for the service without a runtime folder.
const SignalRow signalRows[] = {
    {Program::Serve, SIGTERM}, {Program::Serve, SIGINT}, {Program::Panel, SIGTERM},
    {Program::Panel, SIGINT},  {Program::Tlq, SIGTERM},  {Program::Tlq, SIGINT},
    {Program::Serve, SIGTERM, true},
};

// The name builder gives test names such as "ServeSigterm" or "ServeSigtermWithoutRuntimeFolder".
INSTANTIATE_TEST_SUITE_P(Programs, EndBySignal, ::testing::ValuesIn(signalRows), [](const auto& info) {
    return std::string(programName(info.param.program)) + (info.param.signal == SIGTERM ? "Sigterm" : "Sigint") +
           (info.param.withoutRuntimeFolder ? "WithoutRuntimeFolder" : "");
});

// ---- a socket path someone else holds ----

enum class Squat { FileOfAnotherUser, SocketOfAnotherUser, Link, FolderOfAnotherUser };

struct SquatRow {
    Squat squat;
    Program program;
};

// Puts the squat in place; a squatter answers "OK 12 News" where it serves.
std::unique_ptr<Squatter> squat(ProgramRig& rig, Squat s, QString* says)
{
    // This stays null for the plain file and the chowned folder. For the other squats it holds the
    // squatter that must stay alive while the test runs. says gets the exact words the program is
    // expected to log.
    std::unique_ptr<Squatter> squatter;
    switch (s) {
    case Squat::FileOfAnotherUser: {
        // A regular file with an answer-like line in it: any reader that took it for an answer
        // would show "OK 12 News".
        QFile f(rig.socket);
        f.open(QIODevice::WriteOnly);
        f.write("OK 12 News\n");
        f.close();
        ::chown(QFile::encodeName(rig.socket).constData(), NobodyUid, NobodyUid);
        *says = "the control socket " + rig.socket + " is not a socket and belongs to user 65534, not to you";
        break;
    }
    case Squat::SocketOfAnotherUser:
        // Bound where that user may, then moved into place as a break-in would.
        squatter = std::make_unique<Squatter>(rig.open + "/s", NobodyUid, Squatter::Mode::Answer, "OK 12 News\n");
        ::rename(QFile::encodeName(rig.open + "/s").constData(), QFile::encodeName(rig.socket).constData());
        *says = "the control socket " + rig.socket + " belongs to user 65534, not to you";
        break;
    // The squatter behind the link runs as uid 0, so the refusal has to come from the link itself
    // and not from who serves behind it.
    case Squat::Link:
        squatter = std::make_unique<Squatter>(rig.open + "/s", 0, Squatter::Mode::Answer, "OK 12 News\n");
        QFile::link(rig.open + "/s", rig.socket);
        *says = "the control socket " + rig.socket + " is a symbolic link";
        break;
    // Only the folder changes owner; nothing is placed at the socket path.
    case Squat::FolderOfAnotherUser:
        ::chown(QFile::encodeName(rig.folder).constData(), NobodyUid, NobodyUid);
        *says = "the folder for control sockets " + rig.folder + " belongs to user 65534, not to you";
        break;
    }
    return squatter;
}

const char* squatName(Squat s)
{
    switch (s) {
    case Squat::FileOfAnotherUser: return "FileOfAnotherUser";
    case Squat::SocketOfAnotherUser: return "SocketOfAnotherUser";
    case Squat::Link: return "Link";
    case Squat::FolderOfAnotherUser: return "FolderOfAnotherUser";
    }
    return "";
}

void PrintTo(const SquatRow& r, std::ostream* os) { *os << squatName(r.squat) << programName(r.program); }

class SquattedSocket : public ::testing::TestWithParam<SquatRow> {};

TEST_P(SquattedSocket, IsRefusedWithTheReasonAndLeftAlone)
{
    const SquatRow& row = GetParam();
    // Link rows need no second user; every other row is skipped without root.
    if (row.squat != Squat::Link && !isRoot()) GTEST_SKIP() << "another user's file or program needs root";
    ProgramRig rig;
    QString says;
    const auto squatter = squat(rig, row.squat, &says);
    // The squatter has to be listening before the program starts, so the squat is in place when
    // the program looks.
    if (squatter) ASSERT_TRUE(squatter->ready());
    ASSERT_TRUE(rig.start(row.program)) << rig.log.toStdString();
    // The program must log the exact reason built by squat, naming the path and the owner.
    EXPECT_TRUE(waitUntil([&] { return rig.log.contains(says); }, 30000)) << says.toStdString() << "\n" << rig.log.toStdString();
    EXPECT_TRUE(rig.log.contains("not trusted")) << rig.log.toStdString();
    if (row.program == Program::Serve) {
        // Nothing to serve: the service ends and its manager hears so.
        ASSERT_TRUE(rig.ended());
        EXPECT_EQ(rig.app.exitCode(), 1);
    } else {
        // The windows go on without the socket.
        EXPECT_EQ(rig.app.state(), QProcess::Running) << rig.log.toStdString();
        ::kill(pid_t(rig.app.processId()), SIGTERM);
        EXPECT_TRUE(rig.ended());
    }
    // The folder squat put nothing at the socket path, so there is no file to check.
    if (row.squat != Squat::FolderOfAnotherUser)
        EXPECT_TRUE(exists(rig.socket)) << "neither removed nor followed";
}

// Every squat with every program makes 4 × 3 = 12 rows.
std::vector<SquatRow> squatRows()
{
    std::vector<SquatRow> rows;
    for (Squat s : {Squat::FileOfAnotherUser, Squat::SocketOfAnotherUser, Squat::Link, Squat::FolderOfAnotherUser})
        for (Program p : {Program::Serve, Program::Panel, Program::Tlq}) rows.push_back({s, p});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Programs, SquattedSocket, ::testing::ValuesIn(squatRows()), [](const auto& info) {
    return std::string(squatName(info.param.squat)) + programName(info.param.program);
});

class QorctlBesideASquat : public ::testing::TestWithParam<Squat> {};

TEST_P(QorctlBesideASquat, RefusesItsAnswerAndOpensNoPort)
{
    if (GetParam() != Squat::Link && !isRoot()) GTEST_SKIP() << "another user's file or program needs root";
    ProgramRig rig;
    QString says;
    const auto squatter = squat(rig, GetParam(), &says);
    // No program holds the port here, so an answer could only come from the squat, or from qorctl
    // opening the port itself.
    const auto r = rig.qorctl({"recall", "12"});
    // Exit 1, nothing on stdout and one line on stderr that starts with the reason. The absence of
    // "News" shows the squat's content was never passed on as an answer.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.startsWith("qorctl: recall 12: " + says)) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("News"));
    // Nothing reached the unit: no port was opened in its place.
    EXPECT_TRUE(rig.sim.transcript().empty());
}

INSTANTIATE_TEST_SUITE_P(Squats, QorctlBesideASquat,
                         ::testing::Values(Squat::FileOfAnotherUser, Squat::SocketOfAnotherUser, Squat::Link,
                                           Squat::FolderOfAnotherUser),
                         [](const auto& info) { return std::string(squatName(info.param)); });

// ---- qorctl serve beside a panel ----

// A service started while a panel holds the port follows the panel through its socket (TCP
// requests are answered by the panel), and takes the port itself once the panel has ended.
TEST(ServeBesideAPanel, FollowsItThenTakesThePortWhenItEnds)
{
    ProgramRig rig;
    ASSERT_TRUE(rig.start(Program::Panel));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(rig.socket); }, 20000)) << rig.log.toStdString();
    // freePort picks the TCP port for the service's listener.
    const quint16 port = VncKeyboard::freePort();
    QProcess serve;
    QString serveLog;
    QObject::connect(&serve, &QProcess::readyReadStandardError,
                     [&] { serveLog += QString::fromLocal8Bit(serve.readAllStandardError()); });
    serve.setProcessEnvironment(rig.env());
    const QString state = rig.dir.filePath("state");
    // --state-dir puts the service's audit log in the rig's folder, where the test reads it.
    serve.start(binary("qorctl"), {"-com", "3", "serve", "--listen", QStringLiteral("127.0.0.1:%1").arg(port),
                                   "--state-dir", state});
    // "listening on" marks the service as ready, and "Followed through the panel" shows it found
    // the panel's socket instead of opening COM3.
    ASSERT_TRUE(waitUntil([&] { return serveLog.contains("listening on"); }, 20000)) << serveLog.toStdString();
    EXPECT_TRUE(serveLog.contains("Followed through the panel")) << serveLog.toStdString();

    // Each ask opens a new connection and waits up to 20 s for a newline. The reply is returned
    // trimmed, without its line end.
    auto ask = [&](const QByteArray& line) {
        QTcpSocket c;
        c.connectToHost(QHostAddress::LocalHost, port);
        QByteArray got;
        QObject::connect(&c, &QTcpSocket::readyRead, [&] { got += c.readAll(); });
        c.write(line);
        waitUntil([&] { return got.contains('\n'); }, 20000);
        return got.trimmed();
    };
    auto status = [&] { return ask("STATUS\n"); };
    const QByteArray byPanel = status();
    EXPECT_TRUE(byPanel.startsWith("OK QOR digital")) << byPanel.toStdString();
    EXPECT_TRUE(byPanel.endsWith("from panel (COM3)")) << byPanel.toStdString();
    // A recall is the panel's, refused as the panel refuses it, and in the service's audit log.
    EXPECT_EQ(ask("RECALL 12\n"), "ERR the panel's presets were not read from the unit (LOAD FROM UNIT first)");
    // The audit file may be written a little after the answer, so its existence is awaited first.
    // Only the source, request and result fragments are checked.
    QFile audit(state + "/audit.log");
    ASSERT_TRUE(waitUntil([&] { return audit.exists(); }, 5000));
    ASSERT_TRUE(audit.open(QIODevice::ReadOnly));
    const QByteArray lines = audit.readAll();
    EXPECT_TRUE(lines.contains("\"source\":\"tcp\"") && lines.contains("\"request\":\"recall 12\"")
                && lines.contains("\"result\":\"error\"")) << lines.toStdString();

    // Ending the panel frees COM3. The service must notice and open the unit itself, which it logs
    // as "unit found on COM3".
    rig.app.terminate();
    ASSERT_TRUE(rig.ended());
    ASSERT_TRUE(waitUntil([&] { return serveLog.contains("unit found on COM3"); }, 20000)) << serveLog.toStdString();
    const QByteArray byService = status();
    EXPECT_TRUE(byService.endsWith("from service (COM3)")) << byService.toStdString();
    EXPECT_EQ(serve.state(), QProcess::Running);
    serve.terminate();
    serve.waitForFinished(5000);
}

} // namespace
