// The serving thread: bytes read from the pty and decoded into frames, each answered in
// turn; with pacing, bytes consumed and sent at 19200 baud; a stop wakes every wait.
#include "sim/SimulatorImpl.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace qorsim {

void Simulator::Impl::run()
{
    // Paced bytes are 0.52 ms apart; the default 50 us timer slack would blur that.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    char buf[4096];
    while (!stopping) {
        if (unplugRequest.exchange(false) && master >= 0)
            hangUp(unplugReplugMs);
        int timeoutMs = -1;
        if (master < 0 && replugAt >= 0) {
            const int64_t left = replugAt - nowNs();
            if (left <= 0) {
                QString error;
                if (!openPty(&error))
                    closeAll();  // cannot serve again; stop() still cleans up
                replugAt = -1;
                continue;
            }
            timeoutMs = int(left / 1000000LL) + 1;
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {wake, POLLIN, 0}};
        const int r = ::poll(fds, 2, timeoutMs);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t rd = ::read(wake, &count, sizeof count);
            if (stopping)
                break;
            continue;  // an unplug request
        }
        if (master < 0)
            continue;
        if (!(fds[0].revents & POLLIN)) {
            // Hang-up or error without data: wait a little instead of spinning.
            pollfd w{wake, POLLIN, 0};
            ::poll(&w, 1, 50);
            continue;
        }
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            pollfd w{wake, POLLIN, 0};
            ::poll(&w, 1, 50);
            continue;
        }
        const int64_t arrived = nowNs();
        for (ssize_t i = 0; i < n && !stopping; ++i) {
            if (options.pace)
                inputClock = std::max(arrived, inputClock) + ByteNs;
            auto frame = decoder.feed(uint8_t(buf[i]));
            if (!frame)
                continue;
            if (options.pace && !sleepUntil(inputClock))
                break;
            answerAt = inputClock;
            onFrame(*frame);
        }
    }
}

bool Simulator::Impl::sleepUntil(int64_t t)
{
    for (;;) {
        if (stopping)
            return false;
        const int64_t left = t - nowNs();
        if (left <= 0)
            return true;
        timespec ts{time_t(left / 1000000000LL), long(left % 1000000000LL)};
        pollfd p{wake, POLLIN, 0};
        if (ppoll(&p, 1, &ts, nullptr) > 0)
            return false;  // woken by stop()
    }
}

// Writes what the pty takes now; waits for room otherwise. False when it
// should give up (stopping, or nobody drains the line for two seconds).
bool Simulator::Impl::writeSome(const char* p, size_t n, size_t* done)
{
    int64_t giveUp = nowNs() + 2000000000LL;
    while (*done < n) {
        const ssize_t w = ::write(master, p + *done, n - *done);
        if (w > 0) {
            *done += size_t(w);
            giveUp = nowNs() + 2000000000LL;
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (stopping || nowNs() > giveUp)
            return false;
        pollfd fds[2] = {{master, POLLOUT, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, 100) > 0 && fds[1].revents)
            return false;
    }
    return true;
}

void Simulator::Impl::send(const QByteArray& bytes)
{
    if (!options.pace) {
        size_t done = 0;
        writeSome(bytes.constData(), size_t(bytes.size()), &done);
        return;
    }
    // A byte reaches the other end one byte time after it starts; byte n of the answer is
    // due at t0 + n byte times.
    int64_t t = std::max(answerAt, outputClock);
    for (char c : bytes) {
        t += ByteNs;
        if (!sleepUntil(t))
            return;
        size_t done = 0;
        if (!writeSome(&c, 1, &done))
            return;
    }
    outputClock = t;
}

}  // namespace qorsim
