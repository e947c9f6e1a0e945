// Preset transfers against the paced simulator (19200 baud both ways): LoadFromUnit (header,
// 800 area reads, the card) and SaveToUnit (1300 record frames and the header).
// Figures: total time over wire time, the CPU of the program's thread while transferring, and
// our time over a lean host's (bench/LeanHost.h) sending the same frames. The lean host takes
// its turn after every 20 or so of our frames (at the transfer's progress steps), so both meet
// the same moments of the shared machine.
// Prints one "name value unit" line per figure.

#include "bench/BenchSupport.h"
#include "bench/QuietTransferUi.h"
#include "link/UnitSession.h"
#include "link/Comm.h"
#include "link/Commands.h"
#include "link/LinkGate.h"
#include "presets/PresetTransfers.h"
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// The progress steps come between transactions: where the lean host can take its turn.
struct TurnTakingUi : QuietTransferUi {
    bench::LeanTurns* turns = nullptr;
    void ShowWaitbar(int, int) override
    {
        if (turns) turns->between();
    }
};

} // namespace

using bench::print;
using bench::threadCpuMs;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::PortDir dir;

    std::atomic<qint64> wireBytes{0};
    std::atomic<bench::LeanTurns*> turns{nullptr};
    qorsim::Options o;
    o.pace = true;
    o.onFrame = [&](const qorsim::Frame& f) {
        bench::LeanTurns* t = turns;
        if (t && f.direction == qorsim::Frame::In) t->frameIn();
        if (!t || !t->leanTurn()) wireBytes += f.raw.size();  // ours only
    };
    qorsim::Simulator sim(o);
    if (!bench::startSimulator(sim, dir.path())) return 1;

    TComm comm;
    comm.Repeat = 3;
    if (!bench::openLink(comm)) return 1;
    SessionToken token = SessionToken::join(comm);  // the whole run is one action
    LinkGate gate(comm);
    gate.connected = true;
    qor::PresetMemory memory;
    for (int i = 0; i < qor::ImageRecords; ++i) memory.presets[i].setName("Bench " + std::to_string(i));
    memory.currentPreset = 0; // no activation after the save: only the transfer is timed
    // A card with valid data in the slot, so the load reads it too.
    qor::UpdateChecksums(memory);
    sim.setCardMemory(qorsim::CardHeaderAddress, qor::encodeCardPresets(memory));
    TurnTakingUi ui;
    qor::UnitOperations ops(gate, memory, ui);
    qor::PresetTransfers transfers(ops);
    comm.Send(Cmd::single(Cmd::Identify)); // settle the line
    const double byteMs = 10.0 / 19200.0 * 1000.0;

    // Save first, so the load reads valid data back.
    qint64 bytes0 = wireBytes;
    bench::LeanTurns saveTurns(comm, sim);
    ui.turns = &saveTurns;
    turns = &saveTurns;
    saveTurns.start();
    const bool saved = transfers.SaveToUnit().ok;
    saveTurns.finish();
    double totalMs = saveTurns.oursMs();
    double cpuMs = saveTurns.oursCpuMs();
    double wireMs = (wireBytes - bytes0) * byteMs;
    // The pause after the block preparation is the unit's, not the line's.
    const double transferMs = totalMs - ops.prepareWaitMs;
    print("save_to_unit_total", totalMs, "ms");
    print("save_to_unit_wire_time", wireMs, "ms");
    print("save_to_unit_total_over_wire", transferMs / wireMs, "ratio");
    print("save_to_unit_cpu", 100.0 * cpuMs / totalMs, "%");
    print("save_to_unit_wakeups_per_frame", double(saveTurns.oursWakeups()) / std::max(1, saveTurns.oursFrames()), "wake-ups");
    print("save_to_unit_ok", saved && ui.errors == 0 ? 1 : 0, "bool");
    bench::printOverLean("save_to_unit", transferMs, saveTurns.leanMs());
    print("save_to_unit_median_piece_over_lean", saveTurns.medianPieceRatio(), "ratio");

    bytes0 = wireBytes;
    bench::LeanTurns loadTurns(comm, sim);
    ui.turns = &loadTurns;
    turns = &loadTurns;
    loadTurns.start();
    const bool loaded = transfers.LoadFromUnit().ok;
    loadTurns.finish();
    ui.turns = nullptr;
    totalMs = loadTurns.oursMs();
    cpuMs = loadTurns.oursCpuMs();
    wireMs = (wireBytes - bytes0) * byteMs;
    print("load_from_unit_total", totalMs, "ms");
    print("load_from_unit_wire_time", wireMs, "ms");
    print("load_from_unit_total_over_wire", totalMs / wireMs, "ratio");
    print("load_from_unit_cpu", 100.0 * cpuMs / totalMs, "%");
    print("load_from_unit_wakeups_per_frame", double(loadTurns.oursWakeups()) / std::max(1, loadTurns.oursFrames()), "wake-ups");
    print("load_from_unit_ok", loaded && ui.errors == 0 ? 1 : 0, "bool");
    bench::printOverLean("load_from_unit", totalMs, loadTurns.leanMs());
    print("load_from_unit_median_piece_over_lean", loadTurns.medianPieceRatio(), "ratio");
    print("lean_turns", saveTurns.turns() + loadTurns.turns(), "turns");
    print("lean_failures", saveTurns.leanFailures() + loadTurns.leanFailures(), "frames");
    sim.stop();
    turns = nullptr;
    print("machine_sleep_overshoot", bench::sleepOvershoot(3.0), "ratio");
    return 0;
}
