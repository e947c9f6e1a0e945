// Firmware update of a 64 KiB image (S1 records of 32 data bytes) against the
// paced simulator (19200 baud both ways). Figures: total time, wire time (the
// bytes both ways at 19200 8N1), total over wire time with the five prescribed
// 1000 ms pauses after the block preparations taken out (they are the unit's,
// not the line's), the same from the median time lost per frame (robust to
// the stalls of a shared machine), the CPU of the program's thread, and our time
// (pauses out) over a lean host's (bench/LeanHost.h) sending the same frames. The lean
// host takes its turn after every 20 or so of our frames (between two records), so both
// meet the same moments of the shared machine.
// Prints one "name value unit" line per figure.

#include "bench/BenchSupport.h"
#include "config/maintenance/FirmwareUpdater.h"
#include "config/maintenance/UpdateFile.h"
#include "config/maintenance/UpdateUi.h"
#include "link/UnitSession.h"
#include "link/Comm.h"
#include "link/Commands.h"
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

struct QuietUi : qor::UpdateUi {
    int errors = 0;
    bench::LeanTurns* turns = nullptr;
    void progressShow(const QString&, int) override {}
    // Called between records: where the lean host can take its turn.
    void progressPosition(int) override
    {
        if (turns) turns->between();
    }
    void progressHide() override {}
    void stop(const QString& text, const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++errors;
    }
};

QByteArray srecLine(uint16_t address, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(char(data.size() + 3)).append(char(address >> 8)).append(char(address));
    bytes.append(data);
    unsigned sum = 0;
    for (char c : bytes) sum += uint8_t(c);
    bytes.append(char(0xFF - (sum & 0xFF)));
    return "S1" + bytes.toHex().toUpper() + "\r\n";
}

} // namespace

using bench::print;
using bench::threadCpuMs;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::PortDir dir;

    constexpr int ImageSize = 64 * 1024;
    constexpr int RecordSize = 32;
    QByteArray image(ImageSize, '\0');
    uint32_t x = 12345;
    for (char& c : image) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    const QString path = dir.filePath("firmware.txt");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("QOR digital firmware update\r\nS00600004844521B\r\n");
        for (int off = 0; off < ImageSize; off += RecordSize) f.write(srecLine(uint16_t(off), image.mid(off, RecordSize)));
        f.write("S9030000FC\r\n");
    }

    std::atomic<qint64> wireBytes{0};
    std::atomic<int> framesIn{0};
    // Cycle from one received frame to the next, less the line time of the
    // bytes between them: the time lost per frame. Its median leaves out the
    // stalls a shared, loaded machine adds now and then.
    std::vector<double> lostMs;
    std::atomic<bench::LeanTurns*> turns{nullptr};
    QElapsedTimer simClock;
    simClock.start();
    qint64 lastInNs = -1, bytesSinceIn = 0;
    qorsim::Options o;
    o.pace = true;
    o.onFrame = [&](const qorsim::Frame& f) {
        bench::LeanTurns* t = turns;
        if (t && t->leanTurn()) {
            t->frameIn();
            lastInNs = -1;  // the gap across the lean host's turn is not ours
            return;
        }
        wireBytes += f.raw.size();
        bytesSinceIn += f.raw.size();
        if (f.direction != qorsim::Frame::In) return;
        if (t) t->frameIn();
        ++framesIn;
        const qint64 now = simClock.nsecsElapsed();
        if (lastInNs >= 0) lostMs.push_back((now - lastInNs) / 1e6 - bytesSinceIn * 10.0 / 19.2);
        lastInNs = now;
        bytesSinceIn = 0;
    };
    qorsim::Simulator sim(o);
    if (!bench::startSimulator(sim, dir.path())) return 1;

    TComm comm;
    comm.Repeat = 3;
    if (!bench::openLink(comm)) return 1;
    SessionToken token = SessionToken::join(comm);  // the whole run is one action
    comm.Send(Cmd::single(Cmd::Identify)); // settle the line
    bench::LeanTurns leanTurns(comm, sim);
    QuietUi ui;
    ui.turns = &leanTurns;
    qor::FirmwareUpdater updater(comm, ui);
    const double byteMs = 10.0 / 19200.0 * 1000.0;

    const qint64 bytes0 = wireBytes;
    const int frames0 = framesIn;
    turns = &leanTurns;
    leanTurns.start();
    const qor::UpdateResult r = qor::updateResult(updater.run(path));
    leanTurns.finish();
    turns = nullptr;
    const double totalMs = leanTurns.oursMs();
    const double cpuMs = leanTurns.oursCpuMs();
    const double wireMs = (wireBytes - bytes0) * byteMs;
    const double pausesMs = 5.0 * qor::FirmwareUpdater::PrepareWaitMs;
    const bool ok = r == qor::UpdateResult::Done && ui.errors == 0 &&
                    sim.unitMemory(qor::FirmwareBase, ImageSize) == image;
    const int framesOurs = framesIn - frames0;
    sim.stop();   // no more callbacks from here on
    std::sort(lostMs.begin(), lostMs.end());
    const double medianLostMs = lostMs.empty() ? 0 : lostMs[lostMs.size() / 2];
    const double frameWireMs = wireMs / std::max(1, framesOurs);

    print("firmware_64k_total", totalMs, "ms");
    print("firmware_64k_wire_time", wireMs, "ms");
    print("firmware_64k_prescribed_pauses", pausesMs, "ms");
    print("firmware_64k_total_over_wire", (totalMs - pausesMs) / wireMs, "ratio");
    print("firmware_64k_overhead_per_frame", (totalMs - pausesMs - wireMs) / std::max(1, framesOurs), "ms");
    print("firmware_64k_median_lost_per_frame", medianLostMs, "ms");
    print("firmware_64k_median_total_over_wire", (frameWireMs + medianLostMs) / frameWireMs, "ratio");
    print("firmware_64k_cpu", 100.0 * cpuMs / totalMs, "%");
    print("firmware_64k_ok", ok ? 1 : 0, "bool");
    bench::printOverLean("firmware_64k", totalMs - pausesMs, leanTurns.leanMs());
    print("firmware_64k_median_piece_over_lean", leanTurns.medianPieceRatio(), "ratio");
    print("firmware_64k_lean_turns", leanTurns.turns(), "turns");
    print("firmware_64k_lean_failures", leanTurns.leanFailures(), "frames");
    print("machine_sleep_overshoot", bench::sleepOvershoot(3.0), "ratio");
    return ok ? 0 : 1;
}
