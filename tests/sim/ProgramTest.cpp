// The qorsim program: command line, device link, transcript and image saved on exit.

#include "PtyPeer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// build/tests/sim_tests -> build/bin/qorsim, unless QOR_BINARY_DIR says otherwise.
QString qorsimPath()
{
    // QOR_BINARY_DIR wins when set. Otherwise the path is the directory of the running test
    // binary, found through /proc/self/exe, plus "/..".
    QString binary = qEnvironmentVariable("QOR_BINARY_DIR");
    if (binary.isEmpty())
        binary = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath() + "/..";
    return binary + "/bin/qorsim";
}

// Starts qorsim with QOR_PORT_DIR set; its stdout comes through `out`.
struct Program {
    pid_t pid = -1;
    int out = -1;

    // If pipe fails, pid and out stay -1, which the tests' ASSERT_GT(p.pid, 0) catches. The
    // child's stdout becomes the pipe's write end, and the child closes the read end.
    Program(const QStringList& args, const QString& portDir)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // `store` owns the argument bytes so the char pointers in argv stay valid through
        // posix_spawn. argv[0] is the full path, so no PATH search is needed.
        std::vector<QByteArray> store{QFile::encodeName(qorsimPath())};
        for (const QString& a : args)
            store.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (auto& s : store)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        // The child's whole environment is this one variable. It gets no PATH, HOME or locale from
        // the test.
        QByteArray env = "QOR_PORT_DIR=" + QFile::encodeName(portDir);
        std::vector<char*> envp{env.data()};
        envp.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out = fds[0];
    }

    // Reads one byte at a time so nothing after the newline is consumed. It returns the line
    // without '\n', or a partial line at end of file or on a read error.
    QByteArray readLine()
    {
        QByteArray line;
        char c;
        while (::read(out, &c, 1) == 1 && c != '\n')
            line.append(c);
        return line;
    }

    // Sends `sig` if given, then waits. It resets pid so the destructor does not kill again. The
    // result follows the shell convention: the exit code, or 128 plus the signal number if the
    // process was killed.
    int finish(int sig = 0)
    {
        if (sig)
            ::kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        ::close(out);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Reached with a live pid only when an ASSERT left the test early. SIGKILL then makes sure no
    // simulator outlives the test.
    ~Program()
    {
        if (pid > 0)
            finish(SIGKILL);
    }
};

TEST(QorsimProgram, ServesItsSettingsAndSavesTheImageOnTermination)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("unit.img");
    const QString transcript = dir.filePath("transcript.txt");
    // The firmware "2.0F" comes back from 0xF1 as bytes 02 0F, and "--permissions 0,1" comes back
    // from 0xF3 as 00 01.
    Program p({"--port", "6", "--version", "2.0F", "--permissions", "0,1", "--no-card", "--save", image,
               "--transcript", transcript},
              dir.path());
    ASSERT_GT(p.pid, 0);
    const QByteArray line = p.readLine();
    // The first stdout line starts with the link's path, COM plus the port number, under
    // QOR_PORT_DIR.
    EXPECT_TRUE(line.startsWith(QFile::encodeName(dir.filePath("COM6")))) << line.toStdString();

    {
        PtyPeer peer(dir.filePath("COM6"));
        ASSERT_TRUE(peer.isOpen());
        EXPECT_EQ(parseAnswer(peer.transact(bytes({0xF1}))).data, bytes({0x02, 0x0F}));
        EXPECT_EQ(parseAnswer(peer.transact(bytes({0xF3}))).data, bytes({0, 1}));
        EXPECT_EQ(parseAnswer(peer.transact(bytes({0xB6}))).data, bytes({0}));
        // A write answered with a bare ack. The image check below expects its last byte, 0x55, at
        // 0x05BFFF.
        EXPECT_EQ(peer.transact(bytes({0x31, 0x00, 0x05, 0xBF, 0xFF, 0x01, 0x55})), bytes({0x06}));
    }
    // SIGTERM must end the program normally (status 0), having saved the image and transcript and
    // removed the link.
    EXPECT_EQ(p.finish(SIGTERM), 0);

    QFile img(image);
    ASSERT_TRUE(img.open(QIODevice::ReadOnly));
    EXPECT_EQ(img.readAll().at(0x05BFFF), char(0x55));
    QFile t(transcript);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = t.readAll().split('\n');
    ASSERT_GE(lines.size(), 8);
    // The transcript logs each frame in hex with its direction and name. The first line is the
    // incoming GetVersion frame, and the eighth is the final write's ack.
    EXPECT_TRUE(lines[0].contains("in  GetVersion | 04 F1 0A 2F 08")) << lines[0].toStdString();
    EXPECT_TRUE(lines[7].contains("out ack | 06")) << lines[7].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("COM6")));
}

// Unplugged after one frame, plugged in again 300 ms later behind the same link; the
// keep-alive answered late.
TEST(QorsimProgram, HangsUpAndComesBackOnTheSameLink)
{
    QTemporaryDir dir;
    // The link hangs up after one frame and comes back 300 ms later. Answers to 0x36 are delayed
    // by 50.
    Program p({"--port", "7", "--hang-up-after", "1", "--replug-after", "300", "--answer-delay", "0x36=50"}, dir.path());
    ASSERT_GT(p.pid, 0);
    const QByteArray first = p.readLine();
    ASSERT_TRUE(first.startsWith(QFile::encodeName(dir.filePath("COM7")))) << first.toStdString();
    {
        PtyPeer peer(dir.filePath("COM7"));
        ASSERT_TRUE(peer.isOpen());
        EXPECT_EQ(peer.transact(bytes({0x36})), bytes({0x06}));
        peer.write(frame(bytes({0x36})));  // the line goes with this one
    }
    // The link leads nowhere while unplugged, then to the new pty.
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(dir.filePath("COM7")); }));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("COM7")); }));
    PtyPeer again(dir.filePath("COM7"));
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(again.transact(bytes({0x36})), bytes({0x06}));
    EXPECT_EQ(p.finish(SIGTERM), 0);
}

TEST(QorsimProgram, RejectsBadCommandLinesWithAMessage)
{
    // Each of these must make the program exit by itself with status 2, from missing values,
    // values out of range, malformed values and unknown options.
    const QStringList bad[] = {
        {"--port"}, {"--port", "0"}, {"--port", "x"}, {"--version", "2"}, {"--version", "2.1G"},
        {"--permissions", "1"}, {"--permissions", "1,256"}, {"--busy-polls", "-1"}, {"--frobnicate"},
        {"--answer-delay", "0x36"}, {"--answer-delay", "0x136=5"}, {"--answer-delay", "0x36=-1"},
        {"--replug-after"}, {"--replug-after", "soon"}, {"--firmware"}, {"--firmware", "2.1G"},
    };
    QTemporaryDir dir;
    for (const QStringList& args : bad) {
        Program p(args, dir.path());
        ASSERT_GT(p.pid, 0);
        // finish() without a signal, so a program that kept running instead of rejecting its
        // arguments would hang the test.
        EXPECT_EQ(p.finish(), 2) << args.join(' ').toStdString();
    }
    Program help({"--help"}, dir.path());
    // --help prints its usage on stdout and exits 0, unlike a bad command line.
    EXPECT_TRUE(help.readLine().startsWith("usage: qorsim"));
    EXPECT_EQ(help.finish(), 0);
}

// --firmware is the name; older scripts still give the version after --version.
TEST(QorsimProgram, ReportsTheFirmwareGivenUnderEitherName)
{
    // A fresh directory for each option, so the second run cannot find the first run's link.
    for (const char* option : {"--firmware", "--version"}) {
        QTemporaryDir dir;
        Program p({"--port", "5", option, "3.1A"}, dir.path());
        ASSERT_GT(p.pid, 0);
        // Waiting for the first stdout line makes sure the link exists before it is opened.
        p.readLine();
        {
            PtyPeer peer(dir.filePath("COM5"));
            ASSERT_TRUE(peer.isOpen());
            // "3.1A" becomes 03 1A, just as "2.0F" becomes 02 0F above.
            EXPECT_EQ(parseAnswer(peer.transact(bytes({0xF1}))).data, bytes({0x03, 0x1A})) << option;
        }
        EXPECT_EQ(p.finish(SIGTERM), 0);
    }
}

TEST(QorsimProgram, RefusesAMemoryImageOfTheWrongSize)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("bad.img"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("short");
    f.close();
    // No --port is given, so the check below looks for the default COM3. A bad image gives exit
    // status 1, apart from the 2 for bad command lines, and no link is made.
    Program p({"--load", f.fileName()}, dir.path());
    ASSERT_GT(p.pid, 0);
    EXPECT_EQ(p.finish(), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("COM3")));
}

}  // namespace
