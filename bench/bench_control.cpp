// A recall from outside against the paced simulator (19200 baud both ways): what the local
// control socket and the TCP listener add to the activation's own time. The same activation
// (the panel's: its image, no reads) is timed run directly and as a RECALL answered through
// each listener; the figure is the difference of the medians.
// Prints one "name value unit" line per figure.
#include "bench/BenchSupport.h"
#include "bench/QuietTransferUi.h"
#include "control/ControlClient.h"
#include "control/ControlDispatcher.h"
#include "control/ControlName.h"
#include "control/ControlServer.h"
#include "link/Comm.h"
#include "link/Commands.h"
#include "link/LinkGate.h"
#include "link/UnitSession.h"
#include "presets/PresetRecall.h"
#include "presets/UnitOperations.h"
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

// Runs `ask` on another thread (a blocking client, as qorctl or a playout system is) while
// this thread's event loop serves; returns the round trip in ms.
double timedFromOutside(const std::function<bool()>& ask, bool* ok)
{
    QEventLoop loop;
    QElapsedTimer t;
    t.start();
    std::thread th([&] {
        *ok = ask();
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    th.join();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::PortDir dir;
    qorsim::Options o;
    o.pace = true;
    qorsim::Simulator sim(o);
    if (!bench::startSimulator(sim, dir.path())) return 1;
    TComm comm;
    comm.Repeat = 3;
    if (!bench::openLink(comm)) return 1;
    LinkGate gate(comm);
    gate.connected = true;
    qor::PresetMemory memory;
    for (int i = 0; i < qor::ImageRecords; ++i) memory.presets[i].setName("Bench " + std::to_string(i));
    QuietTransferUi ui;
    qor::UnitOperations ops(gate, memory, ui);
    {
        SessionToken token = SessionToken::join(comm);
        comm.Send(Cmd::single(Cmd::Identify));  // settle the line
    }

    // Two presets in turn, so every run is a real change.
    int next = 0;
    auto activate = [&](int displayIndex) {
        memory.currentPreset = qor::DisplayToRecord(displayIndex);
        return ops.ActivatePreset() == 0;
    };

    qor::control::ControlDispatcher dispatcher(comm);
    dispatcher.recall = [&](int preset) {
        return activate(preset) ? qor::control::okAnswer(qor::presetNowPlaying(preset, memory.presets[0]))
                                : qor::control::errAnswer("failed");
    };
    qor::control::ControlServer server(dispatcher);
    const QString name = qor::control::localSocketPath(comm.deviceName()) + "-bench";
    if (!server.listenLocal(name) || !server.listenTcp(QHostAddress::LocalHost, 0, {})) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    const quint16 port = server.tcpPort();

    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 7;
    std::vector<double> direct, local, tcp;
    bool allOk = true;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        {
            SessionToken token = SessionToken::join(comm);  // a direct activation is one action
            allOk = activate(next++ % 2) && allOk;
        }
        direct.push_back(double(t.nsecsElapsed()) / 1e6);

        bool ok = false;
        const QByteArray line = qor::control::recallLine(next++ % 2);
        local.push_back(timedFromOutside([&] { return qor::control::askLocal(name, line, 30000).answer.startsWith("OK"); }, &ok));
        allOk = ok && allOk;

        const QByteArray tcpLine = qor::control::recallLine(next++ % 2);
        tcp.push_back(timedFromOutside(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port);
                if (!s.waitForConnected(3000)) return false;
                s.write(tcpLine);
                QByteArray got;
                while (!got.contains('\n') && s.waitForReadyRead(30000)) got += s.readAll();
                return got.startsWith("OK");
            },
            &ok));
        allOk = ok && allOk;
    }
    if (!allOk) {
        std::fprintf(stderr, "a recall failed\n");
        return 1;
    }
    bench::print("activation_direct_median", bench::median(direct), "ms");
    bench::print("recall_local_socket_median", bench::median(local), "ms");
    bench::print("recall_tcp_median", bench::median(tcp), "ms");
    bench::print("recall_local_socket_overhead", bench::median(local) - bench::median(direct), "ms");
    bench::print("recall_tcp_overhead", bench::median(tcp) - bench::median(direct), "ms");
    return 0;
}
