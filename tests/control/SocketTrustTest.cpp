// The local control socket against other users of the machine: where it lives, what the
// server and the client take for ours, and a peer that floods or never ends its line.
// Rows that need another user chown to 65534 or run a squatter as 65534: root only.
#include "Squatter.h"
#include "Waiting.h"

#include "control/ControlClient.h"
#include "control/ControlDispatcher.h"
#include "control/ControlName.h"
#include "control/ControlServer.h"
#include "link/Comm.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <future>

using namespace qor::control;

namespace {

// Sets (or, with a null value, removes) an environment variable for one scope.
class ScopedEnv {
public:
    // When unset is true, value is ignored. The constructor records whether the variable existed
    // and its old value, so the destructor either restores it or removes it again.
    ScopedEnv(const char* name, const QString& value, bool unset = false)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (unset) qunsetenv(name);
        else qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name passed in must outlive the object; string literals do.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// lstat reports a link's own mode, not its target's. The result is masked to permission and
// special bits, for example 01777 for a sticky open folder, and is 0 when nothing is at the path.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Resident memory of this process in kB.
long residentKb()
{
    // A line such as "VmRSS:   12345 kB" yields 12345. A missing file or a missing line yields 0.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// ---- the folder ----

// How the case sets up the runtime folder and the temporary folder; `base` is a fresh folder.
struct FolderRow {
    const char* name;
    bool needsRoot;
    // setUp runs after TMPDIR and XDG_RUNTIME_DIR point into base, so it may change or unset them.
    // The ScopedEnv objects in the test put them back afterwards.
    std::function<void(const QString& base)> setUp;
    // "xdg": $XDG_RUNTIME_DIR/qor; "tmp": $TMPDIR/qor-<uid>; else the error's words.
    QString expect;
};

// mkpath is subject to the umask, so chmod sets the exact mode afterwards.
void makeFolder(const QString& path, mode_t mode)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// The fallback folder, relative to base: tmp/qor-<euid>.
const QString fallbackName = QStringLiteral("tmp/qor-%1").arg(::geteuid());

// A runtime folder that is open to others, is a link, is relative or belongs to another user is
// passed over for the fallback. A qor folder already inside a usable runtime folder but open to
// others is refused, not passed over. A fallback in a bad state is always refused.
const FolderRow folderRows[] = {
    {"RuntimeFolderOfOurs", false, [](const QString& b) { makeFolder(b + "/run", 0700); }, "xdg"},
    {"NoRuntimeFolder", false, [](const QString&) { qunsetenv("XDG_RUNTIME_DIR"); }, "tmp"},
    {"RuntimeFolderOpenToOthers", false, [](const QString& b) { makeFolder(b + "/run", 0755); }, "tmp"},
    {"RuntimeFolderIsALink", false,
     [](const QString& b) {
         makeFolder(b + "/real", 0700);
         QFile::link(b + "/real", b + "/run");
     },
     "tmp"},
    {"RuntimeFolderNotAbsolute", false, [](const QString&) { qputenv("XDG_RUNTIME_DIR", "run"); }, "tmp"},
    {"RuntimeFolderOfAnotherUser", true,
     [](const QString& b) {
         makeFolder(b + "/run", 0700);
         ::chown(QFile::encodeName(b + "/run").constData(), NobodyUid, NobodyUid);
     },
     "tmp"},
    {"OurFolderThereOpenToOthers", false,
     [](const QString& b) {
         makeFolder(b + "/run", 0700);
         makeFolder(b + "/run/qor", 0755);
     },
     "has mode 0755, not 0700: not trusted; make it private with: chmod 700 "},
    {"FallbackOpenToOthers", false, [](const QString& b) { makeFolder(b + "/" + fallbackName, 0755); },
     "has mode 0755, not 0700: not trusted; make it private with: chmod 700 "},
    {"FallbackIsALink", false,
     [](const QString& b) {
         makeFolder(b + "/mine", 0700);
         QFile::link(b + "/mine", b + "/" + fallbackName);
     },
     "is a symbolic link: not trusted; remove it"},
    {"FallbackIsAFile", false,
     [](const QString& b) {
         QFile f(b + "/" + fallbackName);
         f.open(QIODevice::WriteOnly);
     },
     "is not a folder: not trusted for control sockets; remove it"},
    {"FallbackOfAnotherUser", true,
     [](const QString& b) {
         makeFolder(b + "/" + fallbackName, 0700);
         ::chown(QFile::encodeName(b + "/" + fallbackName).constData(), NobodyUid, NobodyUid);
     },
     "belongs to user 65534, not to you: not trusted; remove it (as its owner or root)"},
};

void PrintTo(const FolderRow& r, std::ostream* os) { *os << r.name; }

class ControlFolder : public ::testing::TestWithParam<FolderRow> {};

TEST_P(ControlFolder, IsPrivateOrRefusedWithTheWayOut)
{
    const FolderRow& row = GetParam();
    if (row.needsRoot && !isRoot()) GTEST_SKIP() << "another user's folder needs root to chown";
    QTemporaryDir base;
    // The temporary folder is sticky and open to all, so the fallback folder has to be created
    // inside it.
    makeFolder(base.filePath("tmp"), 01777);
    ScopedEnv tmp("TMPDIR", base.filePath("tmp"));
    ScopedEnv xdg("XDG_RUNTIME_DIR", base.filePath("run"));
    row.setUp(base.path());

    QString error;
    // Both calls share error. In the refusal rows, error must still hold the folder's words after
    // the second call.
    const QString folder = controlFolder(&error);
    // The path must be the folder plus the name for the device, so it agrees with controlFolder.
    const QString path = localSocketPath("/dev/ttyUSB0", &error);
    if (row.expect == "xdg" || row.expect == "tmp") {
        const QString want = base.filePath(row.expect == "xdg" ? QStringLiteral("run/qor") : fallbackName);
        EXPECT_EQ(folder, want) << error.toStdString();
        EXPECT_EQ(path, want + "/" + localSocketName("/dev/ttyUSB0"));
        // A folder made by controlFolder must be private, with mode 0700.
        EXPECT_EQ(modeOf(want), 0700u);
        // Asked again, the folder made the first time is taken as it is.
        EXPECT_EQ(controlFolder(), want);
    } else {
        // When refused, neither a folder nor a path is returned, and the message names the folder
        // so the user knows what to change.
        EXPECT_TRUE(folder.isEmpty()) << folder.toStdString();
        EXPECT_TRUE(path.isEmpty());
        EXPECT_TRUE(error.contains(row.expect)) << error.toStdString();
        EXPECT_TRUE(error.contains(base.path())) << "names the folder: " << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlFolder, ::testing::ValuesIn(folderRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a socket path taken by someone else ----

// A private folder for the server's own sockets and one open to everybody, where another
// user can put things.
struct PathRig {
    QTemporaryDir base;
    QString open = base.filePath("open");
    // The socket path lies in the open folder, where another user can place things.
    QString path = open + "/qor-control-squatted";
    QByteArray squatterAnswer = "OK 12 News\n";
    TComm comm;
    ControlDispatcher dispatcher{comm};
    ControlServer server{dispatcher};
    int requests = 0;
    QStringList log;

    PathRig()
    {
        // Another user gets through to the open folder, not into anything else here.
        ::chmod(QFile::encodeName(base.path()).constData(), 0711);
        makeFolder(open, 01777);
        // Both handlers count their calls, so requests stays 0 only if no request reached this
        // server.
        dispatcher.status = [this] {
            ++requests;
            return okAnswer("ours");
        };
        dispatcher.recall = [this](int) {
            ++requests;
            return okAnswer("12 Ours");
        };
        QObject::connect(&server, &ControlServer::logged, [this](const QString& l) { log << l; });
    }
    // askLocal on another thread while the event loop runs (the server may be ours).
    Asked ask(const QString& at, int timeoutMs = 5000)
    {
        std::promise<Asked> result;
        auto future = result.get_future();
        // askLocal blocks on its own thread while this thread waits in waitUntil, so a server in
        // this process can still answer. The future is polled with a zero wait.
        std::thread t([&] { result.set_value(askLocal(at, "RECALL 12\n", timeoutMs)); });
        // The wait allows 5 s beyond askLocal's own timeout.
        waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs + 5000);
        t.join();
        return future.get();
    }
};

struct PathRow {
    const char* name;
    bool needsRoot;
    // Puts what stands at the path; may keep a squatter alive in `keep`.
    std::function<void(PathRig&, std::unique_ptr<Squatter>& keep)> setUp;
    QString serverSays;  // listenLocal's refusal ("" : served)
    QString clientSays;  // askLocal's refusal
};

// lchown changes the link itself and not its target, so link rows can give the link to another
// user.
void chownTo(const QString& path, uid_t uid)
{
    ::lchown(QFile::encodeName(path).constData(), uid, uid);
}

// Each row gives the words listenLocal must refuse with and the words askLocal must refuse with.
const PathRow pathRows[] = {
    {"PlainFileOfOurs", false,
     [](PathRig& r, auto&) {
         QFile f(r.path);
         f.open(QIODevice::WriteOnly);
         f.write("12 News\n");
     },
     "is not a socket: not trusted, not served", "is not a socket: not trusted"},
    {"LinkToOurLiveSocket", false,
     [](PathRig& r, auto& keep) {
         keep = std::make_unique<Squatter>(r.open + "/target", 0, Squatter::Mode::Answer, r.squatterAnswer);
         QFile::link(r.open + "/target", r.path);
     },
     "is a symbolic link: not trusted, not served", "is a symbolic link: not trusted"},
    {"PlainFileOfAnotherUser", true,
     [](PathRig& r, auto&) {
         QFile f(r.path);
         f.open(QIODevice::WriteOnly);
         f.close();
         chownTo(r.path, NobodyUid);
     },
     "is not a socket and belongs to user 65534, not to you: not trusted, not served",
     "is not a socket and belongs to user 65534, not to you: not trusted"},
    {"LinkOfAnotherUser", true,
     [](PathRig& r, auto& keep) {
         keep = std::make_unique<Squatter>(r.open + "/target", NobodyUid, Squatter::Mode::Answer, r.squatterAnswer);
         QFile::link(r.open + "/target", r.path);
         chownTo(r.path, NobodyUid);
     },
     "is a symbolic link and belongs to user 65534, not to you", "is a symbolic link and belongs to user 65534"},
    {"SocketOfAnotherUser", true,
     [](PathRig& r, auto& keep) {
         keep = std::make_unique<Squatter>(r.path, NobodyUid, Squatter::Mode::Answer, r.squatterAnswer);
     },
     "belongs to user 65534, not to you: not trusted, not served", "belongs to user 65534, not to you: not trusted"},
    // The file is ours, the program behind it is not: only the peer's credentials tell.
    {"OurSocketFileServedByAnotherUser", true,
     [](PathRig& r, auto& keep) {
         // The squatter binds as the other user, and then the file is given back to us.
         keep = std::make_unique<Squatter>(r.path, NobodyUid, Squatter::Mode::Answer, r.squatterAnswer);
         chownTo(r.path, ::geteuid());
     },
     "another program already serves", "runs as user 65534, not as you: not trusted"},
};

void PrintTo(const PathRow& r, std::ostream* os) { *os << r.name; }

class SquattedPath : public ::testing::TestWithParam<PathRow> {};

TEST_P(SquattedPath, IsNeitherServedNorAskedNorRemoved)
{
    const PathRow& row = GetParam();
    if (row.needsRoot && !isRoot()) GTEST_SKIP() << "another user's file or program needs root";
    PathRig rig;
    std::unique_ptr<Squatter> squatter;
    row.setUp(rig, squatter);
    if (squatter) ASSERT_TRUE(squatter->ready());
    // The entry's inode and owner are taken now and compared at the end, to show it was neither
    // removed nor replaced.
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(rig.path).constData(), &before), 0);

    // The ask comes before listenLocal, so it meets the squat and not our server.
    const Asked asked = rig.ask(rig.path);
    // served is true together with an error: the client refused what it found instead of reporting
    // the path as empty.
    EXPECT_TRUE(asked.served) << "refused, not taken for nobody there (qorctl would open the port)";
    EXPECT_TRUE(asked.answer.isEmpty()) << asked.answer.toStdString();
    EXPECT_TRUE(asked.error.startsWith("the ")) << asked.error.toStdString();
    EXPECT_TRUE(asked.error.contains(rig.path)) << asked.error.toStdString();
    EXPECT_TRUE(asked.error.contains(row.clientSays)) << asked.error.toStdString();

    QString error;
    EXPECT_FALSE(rig.server.listenLocal(rig.path, &error));
    EXPECT_FALSE(rig.server.listeningLocal());
    EXPECT_TRUE(error.contains(rig.path)) << error.toStdString();
    EXPECT_TRUE(error.contains(row.serverSays)) << error.toStdString();
    // Left as it was: not removed, not replaced.
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(rig.path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(rig.requests, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SquattedPath, ::testing::ValuesIn(pathRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SocketTrust, AStaleSocketOfOursIsReplacedAndServed)
{
    PathRig rig;
    {
        // A program that ended without removing its socket: bound, never listening, closed.
        Squatter gone(rig.path, 0, Squatter::Mode::Answer, "OK\n");
        ASSERT_TRUE(gone.ready());
    }
    ASSERT_TRUE(exists(rig.path));
    QString error;
    ASSERT_TRUE(rig.server.listenLocal(rig.path, &error)) << error.toStdString();
    // The low six bits must be zero, so group and others have no access; for example 0700 & 0077
    // is 0.
    EXPECT_EQ(modeOf(rig.path) & 0077, 0u) << "open to this user only";
    const Asked asked = rig.ask(rig.path);
    EXPECT_EQ(asked.answer, "OK 12 Ours") << asked.error.toStdString();
    rig.server.closeLocal();
    waitUntil([&] { return !exists(rig.path); }, 2000);
    EXPECT_FALSE(exists(rig.path)) << "the server's end removes its file";
}

TEST(SocketTrust, AClientOfAnotherUserIsTurnedAwayAndLogged)
{
    if (!isRoot()) GTEST_SKIP() << "a client of another user needs root";
    PathRig rig;
    QString error;
    ASSERT_TRUE(rig.server.listenLocal(rig.path, &error)) << error.toStdString();
    // Opened up as a mistake or root could: the peer's user still decides.
    ::chmod(QFile::encodeName(rig.path).constData(), 0777);
    // The child's output comes back through a pipe so the parent can check what the server
    // answered the other user.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr{} is zeroed and strncpy copies at most one byte less than sun_path, so the path stays
    // terminated even when it is long.
    std::strncpy(addr.sun_path, QFile::encodeName(rig.path).constData(), sizeof addr.sun_path - 1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // Groups are dropped first, then the group id, then the user id, because once the user id
        // has changed the process can no longer change its groups. Exit codes 2 and 3 mark a
        // failed switch or a failed connect, while the parent expects 0.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(NobodyUid, NobodyUid, NobodyUid) != 0 ||
            ::setresuid(NobodyUid, NobodyUid, NobodyUid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
        // The child reads until the server closes the connection and copies every byte to the
        // pipe.
        [[maybe_unused]] auto n = ::write(fd, "STATUS\n", 7);
        char buffer[512];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) n = ::write(out[1], buffer, size_t(got));
        ::_exit(0);
    }
    ::close(out[1]);
    // The parent has closed its write end, so the reader sees end of file once the child exits.
    QByteArray heard;
    std::thread reader([&] {
        char buffer[512];
        ssize_t got;
        while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) heard.append(buffer, got);
    });
    int status = -1;
    // WNOHANG polls without blocking, so the wait can give up after 10 s.
    waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000);
    reader.join();
    ::close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The refusal must be the whole reply, line end included, with nothing else before or after
    // it.
    EXPECT_EQ(heard, "ERR not authorised: this socket serves its own user only\n");
    EXPECT_EQ(rig.requests, 0);
    EXPECT_TRUE(rig.log.contains("socket client of user 65534 refused: not the user of this program"))
        << rig.log.join('\n').toStdString();
}

// ---- a peer that never ends its line ----

struct FloodRow {
    const char* name;
    QByteArray sent;  // empty: bytes without end
    int timeoutMs;
    QString error;
};

// The rows are bytes with no end, a line longer than MaxAnswerBytes, and a partial line followed
// by silence. The first two must end with "no valid answer"; the third ends with a timeout, so its
// timeout is shorter.
const FloodRow floodRows[] = {
    {"BytesWithoutEnd", {}, 3000, "the program holding the port sent no valid answer"},
    {"ALineTooLong", QByteArray(MaxAnswerBytes + 10, 'x') + "\n", 3000, "the program holding the port sent no valid answer"},
    {"AFewBytesThenSilence", "OK 12", 1500, "the program holding the port did not answer in time"},
};

void PrintTo(const FloodRow& r, std::ostream* os) { *os << r.name; }

class Flood : public ::testing::TestWithParam<FloodRow> {};

TEST_P(Flood, EndsTheAskWithAnErrorInBoundedMemory)
{
    const FloodRow& row = GetParam();
    PathRig rig;
    Squatter flood(rig.path, 0, Squatter::Mode::Flood, row.sent);
    ASSERT_TRUE(flood.ready());
    // Resident memory is measured before the ask so that only the growth during it counts.
    const long before = residentKb();
    const Asked asked = askLocal(rig.path, "STATUS\n", row.timeoutMs);
    EXPECT_TRUE(asked.served);
    EXPECT_EQ(asked.error, row.error);
    EXPECT_TRUE(asked.answer.isEmpty());
    // Growth must stay under 64 × 1024 kB, so the client has to stop reading rather than keep
    // buffering what the peer sends.
    EXPECT_LT(residentKb() - before, 64 * 1024) << "kB above the start";
}

INSTANTIATE_TEST_SUITE_P(Cases, Flood, ::testing::ValuesIn(floodRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
