#pragma once
// Small pieces the benchmarks share: figures out, CPU and machine measurements, the simulator rig.
#include <QTemporaryDir>

#include <string>
#include <vector>

class TComm;
namespace qorsim {
class Simulator;
}

namespace bench {

// One "name value unit" line on stdout.
void print(const char* name, double value, const char* unit);

// CPU time (user and system) of the calling thread so far.
double threadCpuMs();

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

// Prints `<name>_over_lean` = ours / lean, with both times.
void printOverLean(const char* name, double oursMs, double leanMs);

} // namespace bench
