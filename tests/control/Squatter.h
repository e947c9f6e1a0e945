// Someone else at a control socket's path, in a child process: optionally as another user
// (65534, needs root), answering every request with a line of its own or flooding the asker
// with bytes and no line end. Only system calls run in the child (the test process has
// threads), and what it writes is made before the fork.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <sys/stat.h>

constexpr uid_t NobodyUid = 65534;

// Rows that need another user chown or drop privileges: root only.
inline bool isRoot() { return ::geteuid() == 0; }

// Something stands at `path` (a dangling link counts).
inline bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

class Squatter {
public:
    enum class Mode { Answer, Flood };

    // Binds `path` as `uid` (0: as the test) and serves it; `what` is the answer line (Answer)
    // or the bytes written before silence (Flood, empty: writes until killed).
    Squatter(const QString& path, uid_t uid, Mode mode, QByteArray what)
    {
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, native.constData(), sizeof addr.sun_path - 1);
        const QByteArray chunk(65536, 'x');
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
                ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
                ::_exit(3);
            const char ok = 1;
            [[maybe_unused]] auto n = ::write(ready[1], &ok, 1);
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) continue;
                char request[256];
                [[maybe_unused]] auto r = ::read(c, request, sizeof request);
                if (mode == Mode::Answer) {
                    n = ::send(c, what.constData(), size_t(what.size()), MSG_NOSIGNAL);  // the asker may be gone
                    ::close(c);
                    continue;
                }
                qsizetype sent = 0;
                while (what.isEmpty() || sent < what.size()) {
                    const qsizetype part = what.isEmpty() ? chunk.size() : std::min<qsizetype>(chunk.size(), what.size() - sent);
                    const ssize_t w = ::send(c, what.isEmpty() ? chunk.constData() : what.constData() + sent, size_t(part), MSG_NOSIGNAL);
                    if (w <= 0) break;
                    sent += w;
                }
                ::pause();  // silence, the connection held open
            }
        }
        ::close(ready[1]);
        char ok = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~Squatter()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};
