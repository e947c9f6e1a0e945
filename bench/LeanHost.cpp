/*
 * Talks to the serial device with non-blocking POSIX calls: open() sets the line to raw 19200,
 * transact() writes one frame and waits for its answer under a deadline that grows with each byte
 * received, and replay() times transact() over a list of frames. open() must succeed before
 * transact().
 */
#include "bench/LeanHost.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

long long nowMs()
{
    // The steady clock's epoch means nothing here; only differences against a deadline are used.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

} // namespace

bool LeanHost::open(const std::string& path)
{
    close();
    // O_NONBLOCK makes write() and read() return at once, so every wait goes through poll(); any
    // earlier descriptor was closed just above.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    termios t{};
    if (tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, B19200);
        tcsetattr(fd_, TCSANOW, &t);
    }
    // Drops bytes already queued in either direction before the first frame.
    tcflush(fd_, TCIOFLUSH);
    return true;
}

void LeanHost::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool LeanHost::transact(const std::string& frame)
{
    tcflush(fd_, TCIFLUSH);
    for (size_t done = 0; done < frame.size();) {
        const ssize_t w = ::write(fd_, frame.data() + done, frame.size() - done);
        if (w > 0) {
            done += size_t(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
    // The deadline grows 25 ms for each of the first 80 bytes received, so it never passes 500 +
    // 80 × 25 = 2500 ms after the write.
    long long deadline = nowMs() + 500;
    int extending = 0;
    bool inAnswer = false;
    unsigned char buf[64];
    for (;;) {
        const long long left = deadline - nowMs();
        if (left < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        // One extra millisecond so a deadline just reached still waits once rather than polling
        // with 0; a timed-out poll loops back to the deadline check.
        if (::poll(&p, 1, int(left) + 1) <= 0) continue;
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            if (extending < 80) {
                ++extending;
                deadline += 25;
            }
            const unsigned char b = buf[i];
            // A lone 06 or 05 counts only before a 02; inside an answer those bytes are data, and
            // the rest of that read is dropped.
            if (!inAnswer && (b == 0x06 || b == 0x05)) return true;
            if (b == 0x02) inAnswer = true;
            if (inAnswer && b == 0x03) return true;
        }
    }
}

double LeanHost::replay(const std::vector<std::string>& frames, int* failures, std::vector<double>* msPerFrame)
{
    const auto t0 = Clock::now();
    for (const std::string& f : frames) {
        const auto t = Clock::now();
        // A time-out's full wait is part of both the frame's time and the total.
        if (!transact(f) && failures) ++*failures;
        if (msPerFrame) msPerFrame->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

} // namespace bench
