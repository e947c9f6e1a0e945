/*
 * Plays the program's side of the simulator's pty. It opens the device raw and non-blocking,
 * writes with poll to wait for room, and reads against a 5 s deadline. `frame` and `parseAnswer`
 * build and take apart the wire format: bytes below 0x20 travel as 0x0A followed by the byte plus
 * 0x20, and a checksum makes the bytes sum to 0 modulo 256. `transact` joins the two halves,
 * writing one framed request and reading until a whole answer has arrived.
 */
#include "PtyPeer.h"

#include <QFile>

#include <chrono>

#include <fcntl.h>
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// A steady clock keeps the deadlines unaffected by changes to the wall clock.
int64_t msNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

PtyPeer::PtyPeer(const QString& device)
{
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal. O_NONBLOCK makes read
    // and write return EAGAIN, with all waiting done through poll.
    fd_ = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ >= 0) {
        termios tio{};
        tcgetattr(fd_, &tio);
        // Raw mode turns off echo, line buffering and CR/NL translation, so control bytes such as
        // 0x0A pass unchanged.
        cfmakeraw(&tio);
        tcsetattr(fd_, TCSANOW, &tio);
    }
}

PtyPeer::~PtyPeer() { close(); }

void PtyPeer::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Resetting fd_ makes a second close, for example from the destructor, do nothing.
    fd_ = -1;
}

void PtyPeer::write(const QByteArray& b)
{
    qsizetype done = 0;
    while (done < b.size()) {
        const ssize_t w = ::write(fd_, b.constData() + done, size_t(b.size() - done));
        if (w > 0) {
            done += w;
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            // Partial writes advance `done`. On EAGAIN, EINTR or a zero write it waits up to 1 s
            // for room, and on a timeout it gives up silently.
            return;  // the simulator's end is gone (EIO): no use waiting for room
        } else {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return;
        }
    }
}

QByteArray PtyPeer::readUntil(const std::function<bool(const QByteArray&)>& done)
{
    QByteArray got;
    // One deadline covers all the reads, and each poll gets only the time left.
    const int64_t deadline = msNow() + 5000;
    while (!done(got)) {
        const int64_t left = deadline - msNow();
        if (left <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;  // hung up: nothing more will come
    }
    return got;
}

// Reads until read returns 0 or fails (EAGAIN when nothing is waiting), so it never blocks.
QByteArray PtyPeer::pending()
{
    QByteArray got;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0)
        got.append(buf, n);
    return got;
}

QByteArray PtyPeer::transact(const QByteArray& payload)
{
    write(frame(payload));
    // Payload bytes below 0x20 are escaped, so a raw 0x02, 0x03, 0x05 or 0x06 only marks framing.
    // The read ends when a 0x03 follows a 0x02, or, with no 0x02 yet, when a bare 0x05 or 0x06
    // arrives.
    return readUntil([](const QByteArray& got) {
        const int start = int(got.indexOf(char(0x02)));
        if (start >= 0)
            return got.indexOf(char(0x03), start) >= 0;
        return got.contains(char(0x05)) || got.contains(char(0x06));
    });
}

// For payload F1 the checksum is 0x0F. Being below 0x20, it is sent as 0A 2F, giving 04 F1 0A 2F
// 08, the frame the transcript test expects.
QByteArray frame(const QByteArray& payload)
{
    QByteArray out(1, char(0x04));
    int sum = 0;
    const auto put = [&](uint8_t b) {
        if (b < 0x20) {
            out.append(char(0x0A));
            out.append(char(b + 0x20));
        } else {
            out.append(char(b));
        }
    };
    for (char c : payload) {
        sum += uint8_t(c);
        put(uint8_t(c));
    }
    // The negated byte sum makes payload plus checksum 0 modulo 256, and the checksum is escaped
    // like the data.
    put(uint8_t(-sum));
    out.append(char(0x08));
    return out;
}

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// Without a 0x02 followed by a 0x03, the result is invalid with an empty prefix.
Answer parseAnswer(const QByteArray& wire)
{
    Answer a;
    const int start = int(wire.indexOf(char(0x02)));
    const int end = start < 0 ? -1 : int(wire.indexOf(char(0x03), start));
    if (end < 0)
        return a;
    a.prefix = wire.left(start);
    QByteArray body;
    bool escape = false;
    for (int i = start + 1; i < end; ++i) {
        const uint8_t b = uint8_t(wire[i]);
        // 0x0A marks the next byte as escaped, and 0x20 is subtracted from it. Other raw bytes
        // below 0x20 are dropped.
        if (b == 0x0A) {
            escape = true;
        } else if (b >= 0x20) {
            body.append(char(escape ? b - 0x20 : b));
            escape = false;
        }
    }
    if (body.isEmpty())
        return a;
    uint8_t sum = 0;
    for (char c : body)
        sum = uint8_t(sum + uint8_t(c));
    a.valid = true;
    a.checksumOk = sum == 0;
    // The last unescaped byte is the checksum and is left out of `data`.
    a.data = body.left(body.size() - 1);
    return a;
}

// The condition is tested before any wait, so one that already holds returns at once. poll with no
// descriptors serves as a 10 ms sleep.
bool waitFor(const std::function<bool()>& cond)
{
    const int64_t deadline = msNow() + 5000;
    while (!cond()) {
        if (msNow() > deadline)
            return false;
        ::poll(nullptr, 0, 10);
    }
    return true;
}
