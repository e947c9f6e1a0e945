#pragma once
// The simulator's inside, shared by its parts: the serving thread's loop and pacing
// (SimulatorLoop.cpp), the pty and its link (SimulatorPty.cpp), each frame answered
// under the named faults (SimulatorFaults.cpp), the transcript (SimulatorTranscript.cpp),
// image files (SimulatorImage.cpp); start, stop and the locked accessors in Simulator.cpp.

#include "sim/Simulator.h"
#include "sim/Unit.h"
#include "sim/Wire.h"

#include <QElapsedTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include <time.h>

namespace qorsim {

// 19200 baud, 8N1: ten bit times a byte.
constexpr int64_t ByteNs = 10LL * 1000000000LL / 19200;

inline int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Simulator::Impl {
    Options options;
    mutable std::mutex mutex;  // guards everything below except the fds and the thread
    Unit unit;
    Faults faults;
    std::deque<Frame> transcript;
    int frames = 0;
    uint32_t noiseSeed = 12345;

    int master = -1;
    int slave = -1;  // kept open so the master never sees a hang-up when the program closes its side
    int wake = -1;   // eventfd: stop() wakes the thread out of any wait
    std::thread thread;
    std::atomic<bool> stopping{false};
    QString linkPath, ptyPath;
    QElapsedTimer clock;
    FrameDecoder decoder;
    std::atomic<bool> unplugRequest{false};
    std::atomic<int> unplugReplugMs{-1};
    std::atomic<bool> plugged{false};
    int64_t replugAt = -1;     // when to plug in again after a hang-up (-1: not planned)
    int64_t inputClock = 0;   // pacing: when the last received byte has fully arrived
    int64_t outputClock = 0;  // pacing: when the last sent byte has fully left
    // Pacing: the earliest moment the answer to the frame in hand may start. Byte deadlines
    // count from here, not from when this thread got round to it, so a late wake-up only
    // delays the bytes it holds up, never every byte after it.
    int64_t answerAt = 0;

    void run();
    void onFrame(const InFrame& in);
    bool sleepUntil(int64_t t);
    void send(const QByteArray& bytes);
    bool writeSome(const char* p, size_t n, size_t* done);
    QByteArray noiseBytes();
    void record(Frame f, std::vector<Frame>* out);
    void closeAll();
    bool openPty(QString* error);
    void hangUp(int replugMs);
    void removeLink();
};

}  // namespace qorsim
