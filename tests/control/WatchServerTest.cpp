// The requests for the programs that show the unit elsewhere: served on the local socket
// only, long answers taken whole, watchers that stop reading closed.
#include "ServerRig.h"

#include "control/ControlClient.h"
#include "control/ControlName.h"

#include <QLocalSocket>

#include <gtest/gtest.h>

#include <thread>

using namespace control_test;

namespace {

struct Served {
    int presets = 0, chain = 0, backup = 0, watch = 0;
};

// The rig with every request of the local socket answered, counting what ran.
void serveAll(ServerRig& rig, Served& served, const QByteArray& document = "{}")
{
    rig.dispatcher.presets = [&served] {
        ++served.presets;
        return okAnswer("[]");
    };
    rig.dispatcher.chain = [&served] {
        ++served.chain;
        return okAnswer("{}");
    };
    rig.dispatcher.backup = [&served, document](const std::function<void(int)>& progress) {
        ++served.backup;
        for (int p : {0, 50, 100}) progress(p);
        return "OK " + document.toBase64() + "\n";
    };
    rig.server.watchState = [&served] {
        ++served.watch;
        return QByteArray("EVENT {}\n");
    };
}

// askLocal from another thread, the server's event loop running.
Asked askAside(const QString& path, const QByteArray& line, QList<QByteArray>* interim = nullptr)
{
    Asked asked;
    QEventLoop loop;
    std::thread t([&] {
        asked = askLocal(path, line, 20000, [interim](const QByteArray& l) {
            if (interim) interim->append(l);
        });
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    t.join();
    return asked;
}

QString listenLocal(ServerRig& rig)
{
    QString error;
    const QString path = localSocketPath(rig.sim.devicePath(), &error);
    EXPECT_TRUE(rig.server.listenLocal(path, &error)) << error.toStdString();
    return path;
}

} // namespace

TEST(ControlWatch, TcpRefusesWhatIsForTheLocalSocketAndRunsNothing)
{
    ServerRig rig;
    Served served;
    serveAll(rig, served);
    Client c(rig.listen());
    const struct {
        const char* line;
        const char* answer;
    } rows[] = {
        {"WATCH\n", "ERR WATCH is served on the local socket only"},
        {"presets\n", "ERR PRESETS is served on the local socket only"},
        {"CHAIN\n", "ERR CHAIN is served on the local socket only"},
        {"BACKUP\n", "ERR BACKUP is served on the local socket only"},
    };
    for (const auto& r : rows) {
        c.send(r.line);
        EXPECT_EQ(c.line(), r.answer);
    }
    EXPECT_EQ(served.presets + served.chain + served.backup + served.watch, 0);
    EXPECT_EQ(inFrames(rig), 0);
    // The connection goes on as before.
    c.send("RECALL 12\n");
    EXPECT_EQ(c.line(), "OK " + rig.name(11).toUtf8());
}

TEST(ControlWatch, LongAnswersComeWholeWithTheirProgress)
{
    ServerRig rig;
    Served served;
    // Far beyond what a client may leave unread: counted only beyond the answer in progress.
    QByteArray document(600 * 1024, 'x');
    for (int i = 0; i < document.size(); i += 97) document[i] = char('a' + i % 26);
    serveAll(rig, served, document);
    const QString path = listenLocal(rig);
    QList<QByteArray> progress;
    const Asked a = askAside(path, "BACKUP\n", &progress);
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    EXPECT_EQ(QByteArray::fromBase64(a.answer.mid(3)), document);
    EXPECT_EQ(progress, (QList<QByteArray>{"PROGRESS 0", "PROGRESS 50", "PROGRESS 100"}));
    EXPECT_EQ(served.backup, 1);
    // The line's own cap still holds for the short answers.
    EXPECT_EQ(askAside(path, "PRESETS\n").answer, "OK []");
}

TEST(ControlWatch, AWatcherGetsEveryLineAndIsClosedWhenItStopsReading)
{
    ServerRig rig;
    Served served;
    serveAll(rig, served);
    rig.server.watchPingMs = 100;
    const QString path = listenLocal(rig);

    QLocalSocket reading, stalled;
    stalled.setReadBufferSize(64);  // takes nothing more from the system once that is full
    QByteArray got;
    QObject::connect(&reading, &QLocalSocket::readyRead, [&] { got += reading.readAll(); });
    for (QLocalSocket* s : {&reading, &stalled}) {
        s->connectToServer(path);
        ASSERT_TRUE(s->waitForConnected(3000));
        s->write("WATCH\n");
    }
    ASSERT_TRUE(waitUntil([&] { return rig.server.watchers() == 2; }, 5000));
    EXPECT_EQ(served.watch, 2);
    rig.server.publish("EVENT {\"n\":1}\n");
    ASSERT_TRUE(waitUntil([&] { return got.contains("PING\n"); }, 5000));
    EXPECT_TRUE(got.startsWith("OK\nEVENT {}\nEVENT {\"n\":1}\n")) << got.toStdString();

    // The stalled one never reads: once the system's buffer and the unread cap are full, it
    // is closed; the one that reads gets everything.
    const QByteArray big = "EVENT " + QByteArray(4000, 'y') + "\n";
    int sent = 0;
    while (rig.server.watchers() == 2 && sent < 2000) {
        rig.server.publish(big);
        ++sent;
        waitUntil([] { return false; }, 1);
    }
    EXPECT_EQ(rig.server.watchers(), 1) << sent;
    EXPECT_TRUE(rig.log.filter("does not read its answers").size() == 1) << rig.log.join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return got.count(big) == sent; }, 10000));
    EXPECT_EQ(inFrames(rig), 0);
}
