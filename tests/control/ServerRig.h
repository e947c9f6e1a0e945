#pragma once
// A control server over the simulator with the real serial code, and a TCP client that
// reads answer lines, for the listeners' tests.
#include "Waiting.h"
#include "../presets/SimRig.h"

#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "presets/PresetRecall.h"
#include "presets/UnitStatus.h"

#include <QTcpSocket>

namespace control_test {

using namespace qor;
using namespace qor::control;

struct ServerRig : SimRig {
    ControlDispatcher dispatcher{comm};
    ControlServer server{dispatcher};
    PresetMemory onUnit = asWritten(sampleUnitMemory());
    QStringList log;

    ServerRig()
    {
        // Requests take the token themselves, as in the programs.
        token.release();
        putOnUnit(sim, onUnit);
        dispatcher.recall = [this](int preset) {
            const RecallOutcome o = recallFromUnit(ops, preset);
            return o.ok ? okAnswer(o.text) : errAnswer(o.text);
        };
        dispatcher.status = [this] {
            UnitStatus s = readUnitStatus(ops.gate(), QStringLiteral("QOR digital"));
            s.source = QStringLiteral("service");
            return okAnswer(s.oneLine());
        };
        QObject::connect(&dispatcher, &ControlDispatcher::logged, [this](const QString& l) { log << l; });
        QObject::connect(&server, &ControlServer::logged, [this](const QString& l) { log << l; });
        sim.clearTranscript();
    }
    QString name(int displayIndex) const
    {
        return presetNumberText(displayIndex) + " " + QString::fromStdString(onUnit.presets[DisplayToRecord(displayIndex)].name());
    }
    quint16 listen(const QByteArray& token = {})
    {
        QString error;
        EXPECT_TRUE(server.listenTcp(QHostAddress::LocalHost, 0, token, &error)) << error.toStdString();
        return server.tcpPort();
    }
};


struct Client {
    QTcpSocket socket;
    QByteArray got;
    explicit Client(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { got += socket.readAll(); });
        // Connected, or already answered and closed (a client turned away).
        EXPECT_TRUE(waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState || !got.isEmpty(); }, 3000));
    }
    void send(const QByteArray& bytes) { socket.write(bytes); }
    // The next answer line, without its line end; empty when none came.
    QByteArray line(int ms = 20000)
    {
        waitUntil([this] { return got.contains('\n'); }, ms);
        const qsizetype nl = got.indexOf('\n');
        if (nl < 0) return {};
        const QByteArray l = got.left(nl);
        got.remove(0, nl + 1);
        return l;
    }
    bool closedByServer(int ms = 3000)
    {
        return waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
};

inline int inFrames(const SimRig& rig)
{
    int n = 0;
    for (const auto& f : rig.sim.transcript())
        n += f.direction == qorsim::Frame::In;
    return n;
}

} // namespace control_test
