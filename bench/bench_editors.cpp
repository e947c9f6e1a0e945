// Knob latency of the module editors: from a pot's mouse-move event to the
// frame fully received by a simulator that paces the line at 19200 baud, and
// a burst of moves while the unit acknowledges slowly (dropped, not queued).
// Prints "name value unit" lines.
#include "bench/BenchSupport.h"
#include "link/Comm.h"
#include "link/UnitSession.h"
#include "link/LinkGate.h"
#include "link/PresetWord.h"
#include "presets/PresetRecord.h"
#include "remote/editors/Comp.h"
#include "sim/Simulator.h"
#include "tests/editors/TinySkin.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace qor::editors;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double ByteMs = 1000.0 / 1920.0;  // 19200 8N1

struct Arrivals {
    std::mutex lock;
    std::vector<std::pair<Clock::time_point, int>> in;  // arrival and wire bytes of each command frame
};

void sendMove(QWidget* pot, int x)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), pot->mapToGlobal(QPointF(x, 5)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(pot, &e);
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(q * double(v.size() - 1) + 0.5)];
}

constexpr int Moves = 200;

struct Rig {
    bench::PortDir portDir;
    qorsim::Simulator sim;
    TComm comm;
    LinkGate gate{comm};
    TinySkin skin;
    EditorHost host;
    qor::PresetRecord record;
    std::unique_ptr<TCompForm> form;  // last, so it goes before the link it sends on
    EditorPot* pot = nullptr;

    explicit Rig(qorsim::Options o) : sim(std::move(o))
    {
        if (!bench::startSimulator(sim, portDir.path())) std::exit(1);
        comm.Com = 1;
        comm.Repeat = 3;
        comm.Open();
        gate.connected = true;
        qor::ResetPreset(record);
        host.gate = &gate;
        host.send = [this](int block, int slot, uint32_t word) { SendPresetWord(gate, block, slot, word); };
        loadKnobStrip(skin.iniPath(), host);
    }

    // The compressor window on record 2, shown, with its second pot held down.
    void grabKnob()
    {
        form = std::make_unique<TCompForm>(skin.iniPath(), host);
        form->bind(&record, 2);
        form->show();
        pot = form->pots[1];
        form->PotMouseDown(pot, 0);
    }
};

void latency()
{
    Arrivals arrivals;
    qorsim::Options o;
    o.pace = true;
    o.onFrame = [&arrivals](const qorsim::Frame& f) {
        if (f.direction != qorsim::Frame::In)
            return;
        std::lock_guard<std::mutex> g(arrivals.lock);
        arrivals.in.emplace_back(Clock::now(), int(f.raw.size()));
    };
    Rig rig(o);
    rig.grabKnob();
    TCompForm& form = *rig.form;
    EditorPot* pot = rig.pot;
    std::vector<Clock::time_point> starts;
    for (int i = 1; i <= Moves; ++i) {
        starts.push_back(Clock::now());
        sendMove(pot, (i % 40) - 20);  // back and forth across the range
    }
    form.PotMouseUp(pot);

    std::vector<double> total, overhead;
    {
        std::lock_guard<std::mutex> g(arrivals.lock);
        const size_t n = std::min(starts.size(), arrivals.in.size());
        for (size_t i = 0; i < n; ++i) {
            const double ms = std::chrono::duration<double, std::milli>(arrivals.in[i].first - starts[i]).count();
            total.push_back(ms);
            overhead.push_back(ms - arrivals.in[i].second * ByteMs);
        }
        std::printf("editor_knob_frames %zu frames\n", arrivals.in.size());
        if (!arrivals.in.empty())
            std::printf("editor_knob_frame_wire_time %.2f ms\n", arrivals.in.front().second * ByteMs);
    }
    std::printf("editor_knob_latency_median %.2f ms\n", percentile(total, 0.5));
    std::printf("editor_knob_latency_above_wire_median %.2f ms\n", percentile(overhead, 0.5));
    std::printf("editor_knob_latency_above_wire_p90 %.2f ms\n", percentile(overhead, 0.9));
    std::printf("editor_knob_latency_above_wire_max %.2f ms\n", percentile(overhead, 1.0));
}

void burst()
{
    // The unit takes 50 ms to acknowledge each frame while the pointer keeps
    // moving: 200 moves, one a millisecond, delivered the way the window
    // system delivers input, also inside a send's wait. (The offscreen
    // platform holds back events posted from inside a posted event, and a
    // timer does not fire inside its own handler, so each move has a timer.)
    std::atomic<int> inFlight{0}, maxInFlight{0};
    qorsim::Options o;
    o.onFrame = [&](const qorsim::Frame& f) {
        if (f.direction == qorsim::Frame::In) {
            const int now = ++inFlight;
            int seen = maxInFlight.load();
            while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            --inFlight;
        }
    };
    Rig rig(o);
    rig.grabKnob();
    TCompForm& form = *rig.form;
    EditorPot* pot = rig.pot;
    int moved = 0, deliveredBusy = 0;
    QEventLoop done;
    // One single-shot timer per move, a millisecond apart: each is its own
    // timer, so the others still fire while one move's send waits.
    std::vector<std::unique_ptr<QTimer>> pointer;
    for (int i = 1; i <= Moves; ++i) {
        auto t = std::make_unique<QTimer>();
        t->setSingleShot(true);
        t->setInterval(i);
        QObject::connect(t.get(), &QTimer::timeout, [&, i] {
            ++moved;
            if (!SessionToken::available(rig.comm))
                ++deliveredBusy;
            sendMove(pot, i % 60);
            if (moved == Moves)
                QTimer::singleShot(0, &done, &QEventLoop::quit);
        });
        pointer.push_back(std::move(t));
    }
    const auto t0 = Clock::now();
    for (auto& t : pointer)
        t->start();
    done.exec();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    form.PotMouseUp(pot);
    std::printf("editor_burst_moves %d events\n", Moves);
    std::printf("editor_burst_moves_during_send %d events\n", deliveredBusy);
    std::printf("editor_burst_frames_sent %d frames\n", rig.sim.framesReceived());
    std::printf("editor_burst_max_frames_in_flight %d frames\n", maxInFlight.load());
    std::printf("editor_burst_time %.0f ms\n", ms);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    latency();
    burst();
    return 0;
}
