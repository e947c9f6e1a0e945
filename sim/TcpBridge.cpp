/*
 * Joins one TCP client at a time to a serial device file on a background thread. start checks for
 * a numeric loopback address, binds and listens, reads back the real port, makes a wake pipe and
 * launches run. run accepts clients one after another and hands each to serve, which opens the
 * device for the life of the connection and copies bytes both ways, adding noise through sendNoise
 * while flood has bytes left. stop writes to the wake pipe that every poll watches, joins the
 * thread and closes the descriptors; start calls it first, so a bridge can be started again.
 */
#include "sim/TcpBridge.h"

#include <QByteArray>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace qorsim {

TcpBridge::~TcpBridge()
{
    // Joins the thread before the descriptors and device_ it reads are destroyed.
    stop();
}

bool TcpBridge::start(const QString& address, int port, const QString& device, QString* error)
{
    // Every failure runs stop, closing whatever was opened so far and leaving port_ at 0.
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        stop();
        return false;
    };
    // stop sets stopping_, so it is cleared only after the old thread is joined; cleared earlier,
    // the new thread would exit at once.
    stop();
    stopping_ = false;
    device_ = device;
    sockaddr_storage sa{};
    socklen_t len = 0;
    const QByteArray host = address.toLatin1();
    auto* v4 = reinterpret_cast<sockaddr_in*>(&sa);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&sa);
    if (inet_pton(AF_INET, host.constData(), &v4->sin_addr) == 1) {
        if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127)
            return fail(QStringLiteral("%1 is not a loopback address").arg(address));
        v4->sin_family = AF_INET;
        v4->sin_port = htons(uint16_t(port));
        len = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, host.constData(), &v6->sin6_addr) == 1) {
        if (!IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr))
            return fail(QStringLiteral("%1 is not a loopback address").arg(address));
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(port));
        len = sizeof(sockaddr_in6);
    } else {
        return fail(QStringLiteral("%1 is no numeric address").arg(address));
    }
    listenFd_ = ::socket(sa.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail(QString::fromLocal8Bit(strerror(errno)));
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Clients beyond the one being served wait in the backlog of 4 until serve returns.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), len) != 0 || ::listen(listenFd_, 4) != 0)
        return fail(QStringLiteral("cannot listen on %1:%2: %3").arg(address).arg(port).arg(QString::fromLocal8Bit(strerror(errno))));
    // With port 0 the kernel picks the port; reading it back is how port() reports the real one
    // rather than 0.
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                              : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    // A thread is started only after the pipe exists, which stop relies on.
    if (::pipe2(wakeFd_, O_CLOEXEC) != 0) return fail(QString::fromLocal8Bit(strerror(errno)));
    thread_ = std::thread([this] { run(); });
    return true;
}

void TcpBridge::stop()
{
    stopping_ = true;
    if (wakeFd_[1] >= 0) {
        const char c = 1;
        // The pipe is never read, so this one byte keeps it readable for every later poll, ending
        // serve and then run.
        [[maybe_unused]] const auto n = ::write(wakeFd_[1], &c, 1);
    }
    // Closing only after the join keeps the thread from polling a closed or reused descriptor.
    if (thread_.joinable()) thread_.join();
    for (int* fd : {&listenFd_, &wakeFd_[0], &wakeFd_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    port_ = 0;
}

void TcpBridge::run()
{
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A wake ends the thread even with clients waiting in the backlog.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // serve blocks until the connection ends, so other clients queue; the socket is closed
            // here however serve returned.
            serve(client);
            ::close(client);
        }
    }
}

void TcpBridge::serve(int client)
{
    // The line as a device server has it: opened while a client is connected.
    const int line = ::open(device_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line < 0) return;  // unplugged: the client is dropped at once
    // Raw mode passes bytes unchanged; if the attributes cannot be read they are left as they are.
    termios t{};
    if (::tcgetattr(line, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(line, TCSANOW, &t);
    }
    char buf[512];
    while (!stopping_) {
        // floodLeft_ is read once per pass, so a change made by flood() takes effect within the 50
        // ms poll timeout.
        const bool flooding = floodLeft_ > 0;
        // POLLOUT is asked for only while flooding; otherwise a writable socket would wake poll on
        // every pass.
        pollfd fds[3] = {{client, short(POLLIN | (flooding ? POLLOUT : 0)), 0}, {line, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        // A flood may be switched on any time: look again now and then.
        if (::poll(fds, 3, 50) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].revents) break;
        // An error or hang-up also lets sendNoise try, so a vanished client is found by the
        // failing send and counted.
        if (flooding && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) && !sendNoise(client)) {
            ++floodedConnections_;
            break;
        }
        // Errors and hang-ups are read too, so the read returns 0 or -1 and ends the connection.
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t n = ::read(client, buf, sizeof buf);
            if (n <= 0) {  // the client went
                if (floodLeft_ > 0) ++floodedConnections_;
                break;
            }
            // A short or failed write to the line drops the client.
            if (::write(line, buf, size_t(n)) != n) break;
        }
        if (fds[1].revents) {
            const ssize_t n = ::read(line, buf, sizeof buf);
            if (n <= 0) break;  // the line hung up: the client is dropped
            // A client that takes nothing (under a flood) loses the answer, as the device
            // server's own buffer would overflow.
            const ssize_t sent = ::send(client, buf, size_t(n), MSG_NOSIGNAL | MSG_DONTWAIT);
            // A full socket loses this piece of the answer; any other error ends the connection.
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        }
    }
    ::close(line);
}

// One piece of the flood, as much as the client's connection takes now; false once the
// client has gone.
bool TcpBridge::sendNoise(int client)
{
    // Random bytes, control bytes of the protocol included.
    static const QByteArray noise = [] {
        // Built once, at the first call, from a fixed seed, so every run sends the same 64 KiB,
        // each piece starting again at its first byte.
        QByteArray b(64 * 1024, Qt::Uninitialized);
        uint32_t seed = 4711;
        for (char& c : b) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 23 of each step become the byte.
            c = char(seed >> 16);
        }
        return b;
    }();
    // flood() may set floodLeft_ to 0 from another thread after serve's check; then nothing is
    // sent.
    const qint64 left = floodLeft_;
    if (left <= 0) return true;
    // With 100000 left, 65536 bytes are offered first, then at most 34464.
    const ssize_t n = ::send(client, noise.constData(), size_t(std::min<qint64>(left, noise.size())),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    // A full socket is not a failure; any other error means the client has gone.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    // Only bytes the socket took count; reaching 0 ends the flood on serve's next pass.
    floodLeft_ -= n;
    flooded_ += n;
    return true;
}

} // namespace qorsim
