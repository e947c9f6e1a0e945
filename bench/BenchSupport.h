#pragma once
// Small pieces the benchmarks share: figures out, CPU and machine measurements, the simulator rig.
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>

#include <string>
#include <vector>

class TComm;
namespace qorsim {
class Simulator;
}

namespace bench {

// One "name value unit" line on stdout.
void print(const char* name, double value, const char* unit);

// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> v);

// CPU time (user and system) of the calling thread so far.
double threadCpuMs();
// Times the calling thread has gone to sleep and been woken so far (voluntary context switches).
long threadWakeups();

// The machine's own stalls: sleeps in 520 us steps (one byte on the line at 19200 baud) for
// `seconds` and returns the time the steps overran, beyond the usual (median) wake-up delay
// of a step, over the time asked for. A quiet machine gives about 0; every stall of the
// scheduler adds its whole length.
double sleepOvershoot(double seconds);

// A temporary folder for the simulator's port links, made the link's port folder (QOR_PORT_DIR).
class PortDir : public QTemporaryDir {
public:
    PortDir() { qputenv("QOR_PORT_DIR", path().toLocal8Bit()); }
};

// Starts the simulator on COM1 in `dir`. False, with the reason on stderr, if it cannot.
bool startSimulator(qorsim::Simulator& sim, const QString& dir);

// Opens the link on COM1. False, with the device on stderr, if it cannot.
bool openLink(TComm& comm);

// The frames the program sent since the simulator's transcript was last cleared.
std::vector<std::string> framesSent(const qorsim::Simulator& sim);

// The same frames through a LeanHost on COM1: `comm` lets go of the port meanwhile and has it
// again afterwards. Returns the lean host's time in ms; `failures` counts its time-outs.
double leanReplay(TComm& comm, const std::vector<std::string>& frames, int* failures = nullptr,
                  std::vector<double>* msPerFrame = nullptr);

// Takes turns with the lean host during one run of ours, so both meet the same moments of the
// shared machine: at a point between transactions, once `chunk` or more of our frames have gone
// out since the last turn, our clock stops, the lean host sends those frames, and our clock goes
// on. Our frames are counted through frameIn(), called from the simulator's frame callback.
class LeanTurns {
public:
    LeanTurns(TComm& comm, qorsim::Simulator& sim, int chunk = 20) : comm_(comm), sim_(sim), chunk_(chunk) {}

    // From the simulator's thread: one frame came in (ours, or the lean host's while it runs).
    void frameIn() { ++pending_; }
    // True while the lean host has its turn: the frames then are its, not ours.
    bool leanTurn() const { return inTurn_; }

    // Clears the transcript and starts our clock.
    void start();
    // Between two of our transactions: a turn if enough frames wait.
    void between();
    // Stops our clock and gives the lean host the frames that are left.
    void finish();

    double oursMs() const { return oursMs_; }
    double oursCpuMs() const { return oursCpuMs_; }  // this thread's, outside the lean host's turns
    long oursWakeups() const { return oursWakeups_; }  // the same for wake-ups
    int oursFrames() const { return oursFrames_; }     // our frames the simulator took
    double leanMs() const { return leanMs_; }
    int leanFailures() const { return leanFailures_; }
    int turns() const { return int(pieceRatios_.size()); }
    // Median over the pieces of our time over the lean host's: one piece that met a stall of
    // the machine, or a pause of the unit's, does not move it.
    double medianPieceRatio() const;

private:
    void turn();

    TComm& comm_;
    qorsim::Simulator& sim_;
    const int chunk_;
    std::atomic<int> pending_{0};
    std::atomic<bool> inTurn_{false};
    QElapsedTimer clock_;
    double cpu0_ = 0;
    long wakeups0_ = 0;
    long oursWakeups_ = 0;
    int oursFrames_ = 0;
    double oursMs_ = 0, oursCpuMs_ = 0, leanMs_ = 0;
    int leanFailures_ = 0;
    std::vector<double> pieceRatios_;
};

// Prints `<name>_over_lean` = ours / lean, with both times.
void printOverLean(const char* name, double oursMs, double leanMs);

} // namespace bench
