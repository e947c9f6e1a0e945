// Serial link against the simulator on a pty: 800 MemReads (the size of a full preset read).
//   unpaced: the simulator answers at once, so a transaction's time is software overhead
//            (ours, the simulator's and the pty's);
//   paced:   the simulator keeps 19200 baud both ways; compares the total with the wire time
//            and measures the CPU the waiting link uses. After every 20 reads a lean host
//            (bench/LeanHost.h) sends the same frames, so the machine's stalls at that time
//            weigh on both: link_paced_over_lean is the link's own cost.
// Prints one "name value unit" line per figure.

#include "bench/BenchSupport.h"
#include "link/UnitSession.h"
#include "link/Comm.h"
#include "link/Commands.h"
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

using bench::median;
using bench::print;
using bench::threadCpuMs;
using bench::threadWakeups;

namespace {

constexpr int Reads = 800;
constexpr int Chunk = 20;  // reads between the lean host's turns

struct Result {
    std::vector<double> msPerRead;
    std::vector<double> msOverWire;  // per read: time taken minus its bytes' wire time
    std::vector<double> ratio;       // per read: time taken / its bytes' wire time
    double wallMs = 0;
    double cpuMs = 0;  // this (the link's) thread
    long wakeups = 0;  // the same thread's
    double leanMs = 0;
    std::vector<double> leanMsPerRead;
    int leanFailures = 0;
    qint64 wireBytes = 0;
    int failures = 0;
};

bool run(bool pace, const QString& dir, Result& r)
{
    std::atomic<qint64> bytes{0};
    qorsim::Options o;
    o.pace = pace;
    o.onFrame = [&bytes](const qorsim::Frame& f) { bytes += f.raw.size(); };
    qorsim::Simulator sim(o);
    if (!bench::startSimulator(sim, dir)) return false;
    QByteArray image(Reads * 16, '\0');
    for (int i = 0; i < image.size(); ++i) image[i] = char(i * 7 + 3);
    sim.setUnitMemory(Cmd::PresetRecordsAddress, image);
    TComm comm;
    if (!bench::openLink(comm)) return false;
    SessionToken token = SessionToken::join(comm);  // the whole run is one action
    comm.Send(Cmd::single(Cmd::Identify));  // settle the line ("Start" already went out)
    sim.clearTranscript();
    double cpu0 = 0;
    long wakeups0 = 0;

    QElapsedTimer wall;
    for (int i = 0; i < Reads; ++i) {
        if (i % Chunk == 0) {
            if (i > 0) {
                r.wallMs += wall.nsecsElapsed() / 1e6;
                r.cpuMs += threadCpuMs() - cpu0;
                r.wakeups += threadWakeups() - wakeups0;
                if (pace) r.leanMs += bench::leanReplay(comm, bench::framesSent(sim), &r.leanFailures, &r.leanMsPerRead);
            }
            sim.clearTranscript();
            cpu0 = threadCpuMs();
            wakeups0 = threadWakeups();
            wall.start();
        }
        const qint64 before = bytes;
        QElapsedTimer t;
        t.start();
        if (SendUntil(comm, Cmd::memRead(Cmd::PresetRecordsAddress + 16u * unsigned(i)), Cmd::MemReadTries, 6))
            ++r.failures;
        else if (QByteArray(reinterpret_cast<const char*>(comm.rxBuffer()), 16) != image.mid(16 * i, 16))
            ++r.failures;  // the answer must be the memory asked for
        const double ms = t.nsecsElapsed() / 1e6;
        r.wireBytes += bytes - before;  // ours only: the lean host's bytes come between reads
        r.msPerRead.push_back(ms);
        const double wire = (bytes - before) * 10.0 / 19200.0 * 1000.0;
        r.msOverWire.push_back(ms - wire);
        r.ratio.push_back(wire > 0 ? ms / wire : 0);
    }
    r.wallMs += wall.nsecsElapsed() / 1e6;
    r.cpuMs += threadCpuMs() - cpu0;
    r.wakeups += threadWakeups() - wakeups0;
    if (pace) r.leanMs += bench::leanReplay(comm, bench::framesSent(sim), &r.leanFailures, &r.leanMsPerRead);
    return true;
}

double loadAverage()
{
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::PortDir dir;

    Result fast;
    if (!run(false, dir.path(), fast)) return 1;
    print("link_unpaced_median_per_read", median(fast.msPerRead), "ms");
    print("link_unpaced_total", fast.wallMs, "ms");
    print("link_unpaced_cpu_per_read", fast.cpuMs / Reads, "ms");
    print("link_unpaced_failures", fast.failures, "reads");

    Result paced;
    if (!run(true, dir.path(), paced)) return 1;
    const double wireMs = paced.wireBytes * 10.0 / 19200.0 * 1000.0;
    print("link_paced_total", paced.wallMs, "ms");
    print("link_paced_wire_time", wireMs, "ms");
    print("link_paced_total_over_wire", paced.wallMs / wireMs, "ratio");
    print("link_paced_median_beyond_wire_per_read", median(paced.msOverWire), "ms");
    print("link_paced_median_read_over_wire", median(paced.ratio), "ratio");
    print("link_load_average", loadAverage(), "load");
    print("link_paced_cpu_while_waiting", 100.0 * paced.cpuMs / paced.wallMs, "%");
    print("link_paced_wakeups_per_read", double(paced.wakeups) / Reads, "wake-ups");
    print("link_paced_failures", paced.failures, "reads");
    bench::printOverLean("link_paced", paced.wallMs, paced.leanMs);
    print("link_paced_median_per_read", median(paced.msPerRead), "ms");
    print("link_paced_lean_median_per_read", median(paced.leanMsPerRead), "ms");
    print("link_paced_lean_failures", paced.leanFailures, "reads");
    print("machine_sleep_overshoot", bench::sleepOvershoot(3.0), "ratio");
    return 0;
}
