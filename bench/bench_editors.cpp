// Knob latency of the module editors: from a pot's mouse-move event to the
// frame fully received by a simulator that paces the line at 19200 baud, and
// a burst of moves while the unit acknowledges slowly (dropped, not queued).
// Prints "name value unit" lines.
#include "link/Comm.h"
#include "link/LinkGate.h"
#include "presets/PresetRecord.h"
#include "remote/editors/Comp.h"
#include "sim/Simulator.h"
#include "tests/editors/TinySkin.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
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

struct Rig {
    QTemporaryDir portDir;
    qorsim::Simulator sim;
    TComm comm;
    LinkGate gate{comm};
    TinySkin skin;
    EditorHost host;
    qor::PresetRecord record;

    explicit Rig(qorsim::Options o) : sim(std::move(o))
    {
        qputenv("QOR_PORT_DIR", portDir.path().toLocal8Bit());
        QString error;
        if (!sim.start(portDir.path(), 1, &error)) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            std::exit(1);
        }
        comm.Com = 1;
        comm.Repeat = 3;
        comm.Open();
        gate.connected = true;
        qor::ResetPreset(record);
        host.gate = &gate;
        loadKnobStrip(skin.iniPath(), host);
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
    TCompForm form(rig.skin.iniPath(), rig.host);
    form.bind(&rig.record, 2);
    form.show();
    EditorPot* pot = form.pots[1];
    form.PotMouseDown(pot, 0);

    constexpr int Moves = 200;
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
    // The unit takes 50 ms to acknowledge each frame; meanwhile 200 moves
    // are waiting in the event queue.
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
    TCompForm form(rig.skin.iniPath(), rig.host);
    form.bind(&rig.record, 2);
    form.show();
    EditorPot* pot = form.pots[1];
    form.PotMouseDown(pot, 0);
    constexpr int Moves = 200;
    for (int i = 1; i <= Moves; ++i)
        QCoreApplication::postEvent(pot, new QMouseEvent(QEvent::MouseMove, QPointF(i % 60, 5),
                                                         pot->mapToGlobal(QPointF(i % 60, 5)), Qt::NoButton,
                                                         Qt::LeftButton, Qt::NoModifier));
    const auto t0 = Clock::now();
    QCoreApplication::processEvents();
    // Whatever is still queued after the first send drains here.
    for (int k = 0; k < 10; ++k)
        QCoreApplication::processEvents();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    form.PotMouseUp(pot);
    std::printf("editor_burst_moves %d events\n", Moves);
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
