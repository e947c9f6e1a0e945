// Remote panel start-up: from starting the program to its first painted main window,
// with a requested port on which the (simulated) unit answers, and the resident
// memory after start-up. Each run is a fresh process, so loading the program and
// the toolkit counts too.
//
//   bench_remote [runs] [skin folder]     (default: 7 runs, <build>/skin)
//
// Prints "name value unit" lines.
#include "remote/RemoteDialogs.h"
#include "remote/RemoteProgram.h"
#include "remote/TLQForm.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long residentKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Signals the first paint of a window, once.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> f) : f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && f_) {
            auto f = std::move(f_);
            f_ = nullptr;
            // After the paint event has been handled.
            QTimer::singleShot(0, o, f);
        }
        return false;
    }

private:
    std::function<void()> f_;
};

// The child: the program's start-up as main() runs it, until the first paint.
int child(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtRemoteDialogs dialogs;
    RemoteProgram program(dialogs);
    if (program.start({"-com", "3"}) != RemoteProgram::Start::Ready) {
        std::printf("failed\n");
        return 1;
    }
    TTLQForm* w = program.mainWindow();
    if (!w->session.gate.connected) {
        std::printf("not-connected\n");
        return 1;
    }
    FirstPaint fp([&] {
        std::printf("painted\nrss %ld\n", residentKb());
        std::fflush(stdout);
        app.quit();
    });
    w->installEventFilter(&fp);
    w->show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 7;
    const QString skin = argc > 2 ? QString(argv[2]) : QCoreApplication::applicationDirPath() + "/../skin";
    if (!QFile::exists(skin + "/qor.ini")) {
        std::fprintf(stderr, "no skin in %s (build the default_skin target)\n", qPrintable(skin));
        return 1;
    }

    QTemporaryDir ports;
    qorsim::Simulator sim;
    QString error;
    if (!sim.start(ports.path(), 3, &error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }

    std::vector<double> ms;
    long rssKb = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_PORT_DIR", ports.path());
        if (!env.contains("DISPLAY") && !env.contains("WAYLAND_DISPLAY"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(skin);
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(), {"--child"});
        QByteArray out;
        double painted = -1;
        while (p.waitForReadyRead(10000)) {
            out += p.readAllStandardOutput();
            if (painted < 0 && out.contains("painted\n"))
                painted = double(t.nsecsElapsed()) / 1e6;
            if (out.contains("rss "))
                break;
        }
        p.waitForFinished(10000);
        out += p.readAllStandardOutput();
        if (painted < 0) {
            std::fprintf(stderr, "run %d failed: %s\n", i, out.constData());
            return 1;
        }
        ms.push_back(painted);
        const int at = out.indexOf("rss ");
        rssKb = std::max(rssKb, out.mid(at + 4).trimmed().split('\n').value(0).toLong());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("remote_startup_to_first_paint_median %.1f ms\n", ms[ms.size() / 2]);
    std::printf("remote_startup_to_first_paint_min %.1f ms\n", ms.front());
    std::printf("remote_startup_to_first_paint_max %.1f ms\n", ms.back());
    std::printf("remote_resident_memory_after_startup %.1f MB\n", double(rssKb) / 1024.0);
    return 0;
}
