// Arbitrary bytes as one control protocol line, and as a whole connection to a listener.
// The line: the parser never crashes, a recall always names an existing preset, a refusal
// always says why, and every answer is one line. The connection (first byte: bit 0 a token
// listener, bit 1 a half-close at the end, bit 2 a flood of the second byte after the rest):
// only recalls the input's valid lines asked for run, none when the first line is not a
// request (or not the right AUTH), every answer is one OK/ERR line and the slot comes free.
// Inputs whose first byte has bit 7 set are lines only, so the parser is fuzzed at full speed.
#include "control/ControlDispatcher.h"
#include "control/ControlProtocol.h"
#include "control/ControlServer.h"
#include "fuzz/LiveWait.h"
#include "link/Comm.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

using namespace qor::control;

namespace {

const QByteArray kToken = "0123456789abcdef";

void checkLine(QByteArrayView line)
{
    const Request r = parseRequest(line);
    switch (r.kind) {
    case Request::Recall:
        if (r.preset < 0 || r.preset > 102) std::abort();
        if (recallLine(r.preset).count('\n') != 1) std::abort();
        break;
    case Request::Auth:
        if (r.token.isEmpty()) std::abort();
        break;
    case Request::Invalid:
        if (r.error.isEmpty()) std::abort();
        break;
    case Request::Status:
    case Request::Watch:
    case Request::Presets:
    case Request::Chain:
    case Request::Backup: break;
    }
    if (line.size() > MaxLineBytes + 1 && r.kind != Request::Invalid) std::abort();
    // Answers built from anything stay one line.
    const QString text = QString::fromUtf8(line.data(), line.size());
    for (const QByteArray& a : {okAnswer(text), errAnswer(text), errAnswer(r.error)})
        if (a.count('\n') != 1 || !a.endsWith('\n')) std::abort();
    (void)sameToken(line.toByteArray(), QByteArrayLiteral("token"));
}

struct Listener {
    TComm comm;
    ControlDispatcher dispatcher{comm};
    ControlServer server{dispatcher};
    std::multiset<int> recalled;

    explicit Listener(const QByteArray& token)
    {
        dispatcher.waitMs = 50;
        dispatcher.recall = [this](int preset) {
            recalled.insert(preset);
            return okAnswer(QStringLiteral("recalled"));
        };
        dispatcher.status = [] { return okAnswer(QStringLiteral("status")); };
        server.idleMs = 200;
        server.firstRequestMs = 200;
        server.authDelayMs = 1;
        server.authDelayMaxMs = 2;
        if (!server.listenTcp(QHostAddress::LocalHost, 0, token)) std::abort();
    }
};

// The presets the input's lines could recall: every valid RECALL line, in order of the lines.
std::multiset<int> askedFor(const QByteArray& data, bool token)
{
    std::multiset<int> out;
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {  // the last part has no line end
        const Request r = parseRequest(lines[i]);
        if (i == 0 && (token ? !(r.kind == Request::Auth && r.token == kToken) : r.kind == Request::Invalid))
            return {};
        if (r.kind == Request::Recall) out.insert(r.preset);
    }
    return out;
}

void checkConnection(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_controlline";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    static Listener open({});
    static Listener guarded(kToken);
    if (size < 1) return;
    const uint8_t mode = data[0];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    Listener& l = (mode & 1) ? guarded : open;
    l.recalled.clear();

    QTcpSocket client;
    QByteArray answers;
    connectForAnswers(client, answers, l.server.tcpPort());
    client.write(body);
    if (mode & 4) {
        const QByteArray chunk(16 * 1024, body.isEmpty() ? 'x' : body.front());
        for (int i = 0; i < 16 && client.state() == QAbstractSocket::ConnectedState; ++i) {
            client.write(chunk);
            runUntil([&] { return client.bytesToWrite() == 0 || client.state() != QAbstractSocket::ConnectedState; }, 50);
        }
    }
    client.flush();
    if (mode & 2) ::shutdown(int(client.socketDescriptor()), SHUT_WR);
    // Answers come until the server closes or nothing more happens for a while.
    waitForQuiet(client, answers, 25);
    client.abort();
    if (!runUntil([&] { return l.server.clients() == 0; }, 2000)) std::abort();  // a slot kept

    const std::multiset<int> asked = askedFor(body, mode & 1);
    for (const int p : l.recalled)
        if (asked.count(p) < l.recalled.count(p)) std::abort();  // a recall nobody asked for
    for (const QByteArray& a : answers.split('\n'))
        if (!a.isEmpty() && !a.startsWith("OK") && !a.startsWith("ERR ")) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkLine(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (size > 0 && !(data[0] & 0x80)) checkConnection(data, size);
    return 0;
}
