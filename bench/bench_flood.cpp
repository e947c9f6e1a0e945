// Memory under floods: what a flood leaves resident in the programs that hold the unit's
// port, each run as a process of its own against the simulator behind its TCP bridge.
//   - a device server that floods (the bridge's flood): `qorctl serve` while connected, and
//     the panel while "No QOR digital connected! Continue?" is on screen, then during its
//     probes after Yes;
//   - a control client of `qorctl serve --listen` that sends RECALL 13 and then nothing but
//     "x", and one that sends nothing but line ends and never reads.
// A flood goes on until it has sent its size, the program has taken less than 16 MB in 2 s
// (it does not read: that much fits the kernel's socket buffers of the connections a
// reconnect opens meanwhile), 30 s have passed, or the program holds 1.5 GB (the
// machine's sake). The figures: what the program took, and the most it ever held (VmHWM) above
// what it held idle just before.
//
//   bench_flood [MB]     (flood size, default 1024)
//
// Prints "name value unit" lines; how each flood ended goes to stderr.
#include "sim/Simulator.h"
#include "sim/TcpBridge.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint64 StallBytes = 16 << 20;
constexpr int StallMs = 2000;
constexpr int MaxFloodMs = 30000;
constexpr qint64 MaxResidentKb = 1536 * 1024;

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A program under test; its output is read while the event loop runs.
struct Child {
    QProcess process;
    QByteArray out, err;

    Child(const QString& path, const QStringList& args, const QString& workingDir = {})
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { out += process.readAllStandardOutput(); });
        // A flooded service may log a lot: the tail is enough to find the lines waited for.
        QObject::connect(&process, &QProcess::readyReadStandardError, [this] {
            err += process.readAllStandardError();
            if (err.size() > (1 << 20)) err = err.right(1 << 16);
        });
        if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains("DISPLAY") && !env.contains("WAYLAND_DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(path, args);
    }
    ~Child()
    {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(5000);
    }
    // Waits up to ms for `text` on stdout or stderr; the time it took, or -1.
    double waitFor(const QByteArray& text, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!out.contains(text) && !err.contains(text)) {
            if (t.elapsed() > ms || process.state() == QProcess::NotRunning) return -1;
            pause(10);
        }
        return double(t.nsecsElapsed()) / 1e6;
    }
    qint64 kb(const char* field = "VmRSS") const { return qor::processMemoryKb(process.processId(), field); }
};

// Watches a flood (`taken` counts what the program took) until one of its ends; returns how
// it ended. `stop` ends it.
const char* watch(const std::function<qint64()>& taken, qint64 size, const Child& target,
                  const std::function<void()>& stop)
{
    QElapsedTimer t;
    t.start();
    qint64 mark = taken();
    qint64 markMs = 0;
    const char* end = nullptr;
    while (!end) {
        pause(50);
        const qint64 now = taken();
        if (now >= size) end = "all sent";
        else if (target.kb() > MaxResidentKb) end = "stopped: the program held 1.5 GB";
        else if (t.elapsed() > MaxFloodMs) end = "stopped after 30 s";
        else if (now - mark >= StallBytes) {
            mark = now;
            markMs = t.elapsed();
        } else if (t.elapsed() - markMs > StallMs) {
            end = "the program stopped taking it";
        }
    }
    stop();
    return end;
}

struct Figures {
    qint64 takenBytes = 0;
    qint64 peakAboveIdleKb = 0;
};

void print(const char* name, const Figures& f, const char* end)
{
    std::printf("%s_taken %.1f MB\n", name, double(f.takenBytes) / (1 << 20));
    std::printf("%s_peak_above_idle %.1f MB\n", name, double(f.peakAboveIdleKb) / 1024);
    std::fprintf(stderr, "%s: %s\n", name, end);
}

// The unit behind a device server on loopback.
struct DeviceServer {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    qorsim::TcpBridge bridge;

    bool start()
    {
        QString error;
        if (!sim.start(dir.path(), 5, &error) || !bridge.start("127.0.0.1", 0, sim.devicePath(), &error)) {
            std::fprintf(stderr, "device server: %s\n", qPrintable(error));
            return false;
        }
        return true;
    }
    QString device() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(bridge.port()); }
};

// The device server floods a connected `qorctl serve`; then how long until it has the unit again.
bool serveUnderDeviceFlood(const QString& qorctl, qint64 size)
{
    DeviceServer server;
    if (!server.start()) return false;
    Child serve(qorctl, {"-com", server.device(), "serve"});
    if (serve.waitFor("qorctl serve: unit found on") < 0) {
        std::fprintf(stderr, "serve did not find the unit: %s\n", serve.err.constData());
        return false;
    }
    Figures f;
    const qint64 idle = serve.kb();
    server.bridge.flood(size);
    const char* end = watch([&] { return server.bridge.flooded(); }, size, serve, [&] { server.bridge.flood(0); });
    f.takenBytes = server.bridge.flooded();
    f.peakAboveIdleKb = serve.kb("VmHWM") - idle;
    print("serve_device_flood", f, end);
    const double again = serve.waitFor("unit found again on");
    std::printf("serve_device_flood_found_again_after %.0f ms\n", again);
    return again >= 0;
}

// The panel's start-up question with the connection open; the flood; Yes, and the probes
// meet the rest of it; then how long until the panel has the unit again.
bool panelUnderDeviceFlood(const QString& panelChild, const QString& skin, qint64 size)
{
    DeviceServer server;
    if (!server.start()) return false;
    server.sim.setFaults({.silent = true});
    Child panel(panelChild, {"-com", server.device()}, skin);
    if (panel.waitFor("asked\n") < 0) {
        std::fprintf(stderr, "the panel did not ask: %s%s\n", panel.out.constData(), panel.err.constData());
        return false;
    }
    Figures f;
    const qint64 idle = panel.kb();
    server.bridge.flood(size);
    auto taken = [&] { return server.bridge.flooded(); };
    const char* end = watch(taken, size, panel, [] {});
    if (taken() < size) {
        panel.process.write("yes\n");
        server.bridge.flood(size - taken());
        end = watch(taken, size, panel, [] {});
    }
    server.bridge.flood(0);
    f.takenBytes = taken();
    f.peakAboveIdleKb = panel.kb("VmHWM") - idle;
    print("remote_device_flood", f, end);
    server.sim.setFaults({});
    const double again = panel.waitFor("\nconnected\n");
    std::printf("remote_device_flood_found_again_after %.0f ms\n", again);
    return again >= 0;
}

// A control client on another thread: `prefix`, then `fill` bytes until `size` are sent, the
// service stops taking them or closes, or `stop` is set. Never reads.
struct FloodClient {
    std::atomic<qint64> sent{0};
    std::atomic<bool> stop{false};
    std::thread thread;

    FloodClient(quint16 port, const QByteArray& prefix, char fill, qint64 size)
    {
        thread = std::thread([=, this] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(port);
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            QByteArray chunk = prefix;
            const QByteArray filler(64 * 1024, fill);
            while (!stop && sent < size) {
                if (chunk.isEmpty()) chunk = filler.left(int(std::min<qint64>(filler.size(), size - sent)));
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
                if (n > 0) {
                    sent += n;
                    chunk.remove(0, n);
                }
            }
            ::close(fd);
        });
    }
    ~FloodClient()
    {
        stop = true;
        thread.join();
    }
};

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool serveUnderClientFlood(const QString& qorctl, const char* name, const QByteArray& prefix, char fill, qint64 size)
{
    DeviceServer server;
    if (!server.start()) return false;
    const quint16 port = freePort();
    Child serve(qorctl, {"-com", server.device(), "serve", "--listen", QStringLiteral("127.0.0.1:%1").arg(port)});
    if (serve.waitFor("qorctl serve: listening on") < 0) {
        std::fprintf(stderr, "serve did not listen: %s\n", serve.err.constData());
        return false;
    }
    Figures f;
    const qint64 idle = serve.kb();
    FloodClient client(port, prefix, fill, size);
    const char* end = watch([&] { return client.sent.load(); }, size, serve, [&] { client.stop = true; });
    f.takenBytes = client.sent;
    f.peakAboveIdleKb = serve.kb("VmHWM") - idle;
    print(name, f, end);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 size = (argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 1024) * (qint64(1) << 20);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString qorctl = bin + "/qorctl";
    const QString panelChild = bin + "/../tests/panel_child";
    const QString skin = bin + "/../skin";
    bool ok = serveUnderDeviceFlood(qorctl, size);
    ok = panelUnderDeviceFlood(panelChild, skin, size) && ok;
    ok = serveUnderClientFlood(qorctl, "serve_client_flood_recall_then_x", "RECALL 13\n", 'x', size) && ok;
    ok = serveUnderClientFlood(qorctl, "serve_client_flood_line_ends_unread", {}, '\n', size) && ok;
    return ok ? 0 : 1;
}
