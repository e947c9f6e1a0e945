// The engineer's page against `qorctl serve` with four units (the simulator paced at 19200
// baud on pseudo-terminals), --http and --listen on loopback, no token file:
//   - the page's transfer size (its four files as served);
//   - its first paint in Chromium headless (web_first_paint.py through Selenium);
//   - a recall through the HTTP API to the first activation frame on the line, against the
//     same for a RECALL line over TCP to the same service;
//   - push latency to 20 open pages: 20 event-stream clients (as the page's EventSource), each
//     from an address of its own as 20 desks are, until each has the recalled preset;
//   - the idle service's CPU with the 20 pages open, and its memory.
//
//   bench_web [SECONDS]   (the idle CPU's window, default 30)
//
// Prints "name value unit" lines; what went wrong goes to stderr.
#include "bench/BenchSupport.h"
#include "bench/WebClients.h"
#include "sim/FactoryImage.h"
#include "sim/Simulator.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace benchweb;
using bench::median;
using bench::print;

namespace {

constexpr int Units = 4;
constexpr int Pages = 20;
constexpr int RecallRuns = 12;
constexpr int PushRuns = 6;
constexpr uint8_t ModuleFrame = 0x73;  // the activation's frames: module placement and parameters

double maxOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// A paced simulated unit that notes when the first activation frame comes after arm(), and
// when it answered (the moment its answer starts out: the service has it half a millisecond
// later, an acknowledgement's byte time).
struct Unit {
    std::atomic<qint64> firstActivationNs{0};
    std::atomic<bool> armed{false};
    std::mutex mutex;
    std::vector<qint64> answersNs;
    qorsim::Simulator sim;

    Unit()
        : sim(qorsim::Options{.pace = true, .onFrame = [this](const qorsim::Frame& f) {
              if (f.direction == qorsim::Frame::Out) {
                  std::lock_guard lock(mutex);
                  answersNs.push_back(nowNs());
              } else if (f.kind == qorsim::Frame::Command && !f.payload.isEmpty() &&
                         uint8_t(f.payload[0]) == ModuleFrame && armed.exchange(false)) {
                  firstActivationNs = nowNs();
              }
          }})
    {
    }
    void arm()
    {
        firstActivationNs = 0;
        armed = true;
        std::lock_guard lock(mutex);
        answersNs.clear();
    }
    // The last answer that started before `t`; 0 for none.
    qint64 lastAnswerBefore(qint64 t)
    {
        std::lock_guard lock(mutex);
        qint64 last = 0;
        for (const qint64 a : answersNs)
            if (a < t) last = std::max(last, a);
        return last;
    }
};

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// /proc/PID/stat's user and system time, in seconds.
double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = f.readAll();
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (rest.size() < 13) return -1;
    return double(rest[11].toLongLong() + rest[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The page's files as served, their bodies summed; -1 when one did not come.
qint64 pageBytes(const Endpoint& http, qint64* withHeaders)
{
    qint64 sum = 0;
    *withHeaders = 0;
    for (const char* path : {"/", "/app.js", "/app.css", "/favicon.svg"}) {
        const HttpAnswer a = request(http, "GET", path);
        if (a.status != 200) {
            std::fprintf(stderr, "GET %s: %d\n", path, a.status);
            return -1;
        }
        sum += a.body.size();
        *withHeaders += a.raw;
    }
    return sum;
}

bool firstPaint(const QString& url)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QOR_BENCH_DIR "/web_first_paint.py"), url});
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        std::fprintf(stderr, "first paint: Chromium through Selenium did not run (chromium, chromium-driver, "
                             "python3-selenium)\n");
        p.kill();
        return false;
    }
    return true;
}

// HTTP recall and TCP RECALL, alternately and always to another preset, each timed from its
// request to the first activation frame the unit gets.
bool recallLatency(const Endpoint& http, const Endpoint& tcp, Unit& unit, const QString& unitName)
{
    LineClient line(tcp);
    if (!line.waitConnected()) return false;
    const Session session = openSession(http);
    std::vector<double> viaHttp, viaTcp;
    for (int r = 0; r < RecallRuns; ++r) {
        const int preset = 12 + r % 2;
        unit.arm();
        const qint64 t0 = nowNs();
        bool ok;
        if (r % 4 < 2) {
            const QByteArray answer = line.ask(QStringLiteral("RECALL %1 %2\n").arg(unitName).arg(preset).toUtf8());
            ok = answer.startsWith("OK");
            if (!ok) std::fprintf(stderr, "RECALL over TCP: %s\n", answer.constData());
        } else {
            const HttpAnswer a = request(http, "POST", QStringLiteral("/api/units/%1/recall").arg(unitName).toUtf8(),
                                         QStringLiteral("{\"preset\":\"%1\"}").arg(preset).toUtf8(), session);
            ok = a.status == 200;
            if (!ok) std::fprintf(stderr, "recall over HTTP: %d %s\n", a.status, a.body.constData());
        }
        if (!ok || !waitUntil([&] { return unit.firstActivationNs != 0; }, 5000)) {
            std::fprintf(stderr, "recall %d: %s\n", preset, ok ? "no activation frame" : "failed");
            return false;
        }
        (r % 4 < 2 ? viaTcp : viaHttp).push_back(double(unit.firstActivationNs - t0) / 1e6);
    }
    print("tcp_recall_first_frame_median", median(viaTcp), "ms");
    print("web_recall_first_frame_median", median(viaHttp), "ms");
    print("web_recall_first_frame_above_tcp", median(viaHttp) - median(viaTcp), "ms");
    return true;
}

// 20 pages open; a RECALL over TCP; from the unit's last answer before the first page had
// the recalled preset (the moment the service could know it) until each page has it.
bool pushLatency(std::vector<std::unique_ptr<EventClient>>& pages, const Endpoint& tcp, Unit& unit,
                 const QString& unitName)
{
    LineClient line(tcp);
    if (!line.waitConnected()) return false;
    std::vector<double> afterAnswer, afterRequest;
    for (int r = 0; r < PushRuns; ++r) {
        const QString preset = QString::number(14 + r % 2);
        for (auto& p : pages) p->expect(unitName, preset);
        unit.arm();
        const qint64 t0 = nowNs();
        const QByteArray answer = line.ask(QStringLiteral("RECALL %1 %2\n").arg(unitName, preset).toUtf8());
        if (!answer.startsWith("OK")) {
            std::fprintf(stderr, "push: RECALL over TCP: %s\n", answer.constData());
            return false;
        }
        if (!waitUntil([&] { return std::all_of(pages.begin(), pages.end(), [](auto& p) { return p->seenNs() != 0; }); },
                       5000)) {
            std::fprintf(stderr, "push: not every page saw preset %s within 5 s\n", qPrintable(preset));
            return false;
        }
        qint64 first = pages.front()->seenNs();
        for (auto& p : pages) first = std::min(first, p->seenNs());
        const qint64 known = unit.lastAnswerBefore(first);
        for (auto& p : pages) {
            afterAnswer.push_back(double(p->seenNs() - known) / 1e6);
            afterRequest.push_back(double(p->seenNs() - t0) / 1e6);
        }
    }
    print("push_latency_20_pages_median", median(afterAnswer), "ms");
    print("push_latency_20_pages_max", maxOf(afterAnswer), "ms");
    print("recall_request_to_20_pages_max", maxOf(afterRequest), "ms");
    return true;
}

// True once the service has read every unit's preset names in the background: until then
// it is busy reading, not idle.
bool presetsRead(const Endpoint& http, int units)
{
    for (int i = 1; i <= units; ++i) {
        const HttpAnswer a = request(http, "GET", QStringLiteral("/api/units/studio%1/presets").arg(i).toUtf8());
        const QJsonArray list = QJsonDocument::fromJson(a.body).array();
        if (a.status != 200 || list.isEmpty() ||
            std::any_of(list.begin(), list.end(),
                        [](const QJsonValue& p) { return p[QStringLiteral("state")] == QStringLiteral("unknown"); }))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::max(5, atoi(argv[1])) : 30;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<Unit>> units;
    QStringList args{QStringLiteral("serve")};
    for (int i = 0; i < Units; ++i) {
        units.push_back(std::make_unique<Unit>());
        QString error;
        if (!units.back()->sim.start(dir.path() + "/ports", i + 1, &error)) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            return 1;
        }
        qorsim::makeFactoryFresh(units.back()->sim);
        args << QStringLiteral("--unit") << QStringLiteral("studio%1=%2").arg(i + 1).arg(units.back()->sim.devicePath());
    }
    const Endpoint http{QHostAddress(QHostAddress::LocalHost), freePort()};
    const Endpoint tcp{QHostAddress(QHostAddress::LocalHost), freePort()};
    args << QStringLiteral("--http") << QStringLiteral("127.0.0.1:%1").arg(http.port) << QStringLiteral("--listen")
         << QStringLiteral("127.0.0.1:%1").arg(tcp.port);

    QProcess serve;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.path() + "/state");  // the audit log, not the user's
    env.remove(QStringLiteral("STATE_DIRECTORY"));
    serve.setProcessEnvironment(env);
    serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    serve.start(QCoreApplication::applicationDirPath() + "/qorctl", args);
    auto allConnected = [&] {
        const HttpAnswer a = request(http, "GET", "/api/units");
        const QJsonArray list = QJsonDocument::fromJson(a.body).array();
        return a.status == 200 && list.size() == Units &&
               std::all_of(list.begin(), list.end(), [](const QJsonValue& u) { return u[QStringLiteral("connected")].toBool(); });
    };
    const bool started = serve.waitForStarted(5000);
    if (!started || !waitUntil([&] { return serve.state() == QProcess::NotRunning || allConnected(); }, 30000, 200) ||
        serve.state() == QProcess::NotRunning) {
        const HttpAnswer a = request(http, "GET", "/api/units");
        std::fprintf(stderr, "qorctl serve did not serve four connected units on 127.0.0.1:%d: %d %s\n", http.port, a.status,
                     a.body.constData());
        return 1;
    }

    qint64 withHeaders = 0;
    const qint64 bytes = pageBytes(http, &withHeaders);
    print("page_transfer_kb", double(bytes) / 1024, "KB");
    print("page_transfer_kb_with_headers", double(withHeaders) / 1024, "KB");
    std::fflush(stdout);
    bool ok = bytes > 0;
    ok = firstPaint(QStringLiteral("http://127.0.0.1:%1/").arg(http.port)) && ok;
    ok = recallLatency(http, tcp, *units[0], QStringLiteral("studio1")) && ok;

    std::vector<std::unique_ptr<EventClient>> pages;
    for (int i = 0; i < Pages; ++i)
        pages.push_back(std::make_unique<EventClient>(http, QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i))));
    if (!waitUntil([&] { return std::all_of(pages.begin(), pages.end(), [](auto& p) { return p->units() == Units; }); },
                   10000)) {
        std::fprintf(stderr, "not every page got the four units' state\n");
        return 1;
    }
    ok = pushLatency(pages, tcp, *units[1], QStringLiteral("studio2")) && ok;

    if (!waitUntil([&] { return presetsRead(http, Units); }, 120000, 1000))
        std::fprintf(stderr, "the service had not read every unit's presets within 2 minutes\n");
    waitUntil([] { return false; }, 2000, 100);  // the last reading's aftermath settles
    const double cpu0 = processCpuSeconds(serve.processId());
    const qint64 t0 = nowNs();
    waitUntil([] { return false; }, idleSeconds * 1000, 100);
    const double cpu = (processCpuSeconds(serve.processId()) - cpu0) / (double(nowNs() - t0) / 1e9) * 100;
    const bool stillOpen = std::all_of(pages.begin(), pages.end(), [](auto& p) { return p->open(); });
    print("serve_idle_cpu_4_units_20_pages", cpu, "%");
    print("serve_resident_memory_4_units_20_pages", double(qor::processMemoryKb(serve.processId())) / 1024, "MB");
    print("serve_peak_resident_memory", double(qor::processMemoryKb(serve.processId(), "VmHWM")) / 1024, "MB");
    if (!stillOpen) std::fprintf(stderr, "a page's event stream closed while idle\n");

    pages.clear();
    serve.terminate();
    serve.waitForFinished(5000);
    return ok && stillOpen ? 0 : 1;
}
