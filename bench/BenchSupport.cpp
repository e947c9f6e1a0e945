/*
 * Gathers the benchmarks' shared helpers: figure printing and medians, per-thread CPU time and
 * wake-ups from getrusage, a probe of the machine's own stalls, and the simulator rig. leanReplay
 * hands COM1 from the program's TComm to a LeanHost and back. LeanTurns builds on it: start() sets
 * the baselines, between() calls turn() once chunk_ frames wait, and turn() banks our time,
 * replays the transcript's frames through the lean host, then calls start() again.
 */
#include "bench/BenchSupport.h"

#include "bench/LeanHost.h"

#include "link/Comm.h"
#include "link/Port.h"
#include "sim/Simulator.h"

#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace bench {

void print(const char* name, double value, const char* unit)
{
    std::printf("%s %.4g %s\n", name, value, unit);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Sorting a copy keeps the caller's order; for {3, 1, 2} the middle is 2, for {1, 2, 3, 4} it
    // is 3.
    return v.empty() ? 0 : v[v.size() / 2];
}

double threadCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    // RUSAGE_THREAD is Linux's; user and system times are summed, so 1 s plus 250000 us gives 1250
    // ms.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long threadWakeups()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

double sleepOvershoot(double seconds)
{
    using Clock = std::chrono::steady_clock;
    constexpr long StepNs = 520'000;
    // For one second that is 1e9 / 520000 = 1923 whole steps; a request shorter than one step
    // measures nothing and gives 0.
    const long steps = seconds > 0 ? long(seconds * 1e9 / StepNs) : 0;
    if (steps == 0) return 0;
    std::vector<double> lateNs;
    lateNs.reserve(size_t(steps));
    for (long i = 0; i < steps; ++i) {
        const auto t0 = Clock::now();
        timespec step{0, StepNs};
        // A signal cuts the sleep short and leaves the remainder in `step`, so the loop sleeps
        // only what was left.
        while (nanosleep(&step, &step) != 0) {
        }
        lateNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() - StepNs);
    }
    // Every wake-up comes a little late (timer slack, scheduling): the median step shows how
    // much. Only what a step loses beyond that is a stall.
    std::vector<double> sorted = lateNs;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double usualNs = sorted[sorted.size() / 2];
    double stalledNs = 0;
    for (double late : lateNs) stalledNs += std::max(0.0, late - usualNs);
    // Dividing by the time asked for gives a fraction: 2 ms of stalls over 1923 steps (about 1000
    // ms) gives 0.002.
    return stalledNs / (double(steps) * StepNs);
}

bool startSimulator(qorsim::Simulator& sim, const QString& dir)
{
    QString error;
    if (!sim.start(dir, 1, &error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

bool openLink(TComm& comm)
{
    comm.Com = 1;
    comm.Open();
    if (!comm.isOpen()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(portDevice(1)));
        return false;
    }
    return true;
}

std::vector<std::string> framesSent(const qorsim::Simulator& sim)
{
    std::vector<std::string> out;
    for (const qorsim::Frame& f : sim.transcript())
        if (f.direction == qorsim::Frame::In) out.emplace_back(f.raw.constData(), size_t(f.raw.size()));
    return out;
}

double leanReplay(TComm& comm, const std::vector<std::string>& frames, int* failures, std::vector<double>* msPerFrame)
{
    // The port is closed first so the lean host can open the same device; `comm` opens it again
    // whether or not the replay ran, and -1 comes back when the lean host could not open it.
    comm.port()->close();
    LeanHost lean;
    double ms = -1;
    if (lean.open(comm.deviceName().toStdString()))
        ms = lean.replay(frames, failures, msPerFrame);
    else
        std::fprintf(stderr, "lean host cannot open %s\n", qPrintable(comm.deviceName()));
    lean.close();
    comm.Open();
    // Let the simulator take the greeting the open writes before anything is timed again.
    QThread::msleep(20);
    return ms;
}

void LeanTurns::start()
{
    sim_.clearTranscript();
    pending_ = 0;
    // Baselines for the thread's CPU time and wake-ups, so turn() adds only what passed since this
    // call.
    cpu0_ = threadCpuMs();
    wakeups0_ = threadWakeups();
    clock_.start();
}

void LeanTurns::between()
{
    // pending_ is raised from the simulator's thread, which is why it is atomic; with chunk 20 the
    // turn comes at the first between() after 20 frames.
    if (pending_ >= chunk_) turn();
}

void LeanTurns::finish()
{
    turn();
}

void LeanTurns::turn()
{
    // Our share is read before the replay, so the lean host's time never counts as ours.
    const double ours = clock_.nsecsElapsed() / 1e6;
    oursCpuMs_ += threadCpuMs() - cpu0_;
    oursWakeups_ += threadWakeups() - wakeups0_;
    oursMs_ += ours;
    const std::vector<std::string> frames = framesSent(sim_);
    oursFrames_ += int(frames.size());
    if (!frames.empty()) {
        // inTurn_ lets the frame callback tell the lean host's frames from ours while the replay
        // runs.
        inTurn_ = true;
        const double lean = leanReplay(comm_, frames, &leanFailures_);
        inTurn_ = false;
        leanMs_ += lean;
        // A failed open gives -1 and adds no ratio; 120 ms of ours against 100 ms of the lean
        // host's gives 1.2.
        if (lean > 0) pieceRatios_.push_back(ours / lean);
    }
    // Restarting clears the transcript, which now also holds the lean host's frames, and resets
    // pending_ and the baselines, so the next turn sees only our new frames.
    start();
}

double LeanTurns::medianPieceRatio() const
{
    std::vector<double> v = pieceRatios_;
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    // Like median(), the upper middle for an even count; nth_element works on a copy, so the
    // stored order stays.
    return v[v.size() / 2];
}

void printOverLean(const char* name, double oursMs, double leanMs)
{
    const std::string n(name);
    print((n + "_lean_total").c_str(), leanMs, "ms");
    // A lean time of 0 or less prints a ratio of 0 rather than dividing by it.
    print((n + "_over_lean").c_str(), leanMs > 0 ? oursMs / leanMs : 0, "ratio");
}

} // namespace bench
