// Clients that break the rules of the control listeners: each is closed as documented, its
// slot comes free, nothing it sent reaches the unit and the program's memory stays bounded.
#include "ServerRig.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace control_test;

namespace {

qint64 rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// A client on a plain blocking socket in its own thread, so what it writes piles up in
// the server only, never in this process's Qt buffers.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{0, 200000};  // a write the server does not take for this long: it stopped reading
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    ~RawClient()
    {
        stop_ = true;
        if (flood_.joinable()) flood_.join();
        ::close(fd_);
    }
    bool connected() const { return connected_; }
    void send(const QByteArray& bytes) { [[maybe_unused]] auto n = ::send(fd_, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL); }
    void halfClose() { ::shutdown(fd_, SHUT_WR); }
    // Writes `total` bytes of `fill` from another thread, as fast as the server takes them;
    // stops when the server closes or stops taking them for a while.
    void flood(char fill, qint64 total)
    {
        flood_ = std::thread([this, fill, total] {
            const QByteArray chunk(64 * 1024, fill);
            int stalled = 0;
            while (!stop_ && sent_ < total && stalled < 10) {
                const ssize_t n = ::send(fd_, chunk.data(), size_t(chunk.size()), MSG_NOSIGNAL);
                if (n > 0) { sent_ += n; stalled = 0; }
                else if (errno == EAGAIN || errno == EWOULDBLOCK) ++stalled;
                else break;
            }
            done_ = true;
        });
    }
    bool floodDone() const { return done_; }
    qint64 sent() const { return sent_; }
    // True once the server closed: reads its answers, then the end.
    bool closedByServer()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) { got_.append(buf, int(n)); continue; }
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
    QByteArray got() { closedByServer(); return got_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::thread flood_;
    std::atomic<bool> stop_{false}, done_{false};
    std::atomic<qint64> sent_{0};
    QByteArray got_;
};

struct Hostile {
    const char* name;
    QByteArray token;             // the listener's token; empty: none
    QByteArray first;             // sent at once
    char floodWith = 0;           // then this byte, 256 MB of it, while the server takes it
    bool holdToken = false;       // another action holds the unit meanwhile (the request waits)
    bool halfClose = false;
    int emptyLineEveryMs = 0;     // an empty line this often, to look alive
    const char* closedAs;         // what the log says of the close
    const char* answer;           // the answers' start, "" when none
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileClient : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileClient, IsClosedAndCostsTheUnitNothing)
{
    const Hostile h = GetParam();
    ServerRig rig;
    rig.server.idleMs = 1000;
    rig.server.firstRequestMs = 1000;
    const quint16 port = rig.listen(h.token);
    const qint64 before = rssKb();
    std::unique_ptr<SessionToken> held;
    if (h.holdToken) held = std::make_unique<SessionToken>(SessionToken::take(rig.comm));
    RawClient c(port);
    ASSERT_TRUE(c.connected());
    c.send(h.first);
    if (h.floodWith) c.flood(h.floodWith, qint64(256) << 20);
    if (h.halfClose) c.halfClose();
    QTimer alive;
    QObject::connect(&alive, &QTimer::timeout, [&] { c.send("\n"); });
    if (h.emptyLineEveryMs) alive.start(h.emptyLineEveryMs);
    EXPECT_TRUE(waitUntil([&] { return c.closedByServer(); }, 8000)) << h.name;
    alive.stop();
    const qint64 grown = rssKb() - before;
    held.reset();
    EXPECT_TRUE(waitUntil([&] { return rig.server.clients() == 0; }, 3000)) << h.name;
    waitUntil([] { return false; }, 200);  // a dropped request would run now
    EXPECT_EQ(inFrames(rig), 0) << h.name << ": " << rig.log.join(" | ").toStdString();
    EXPECT_TRUE(c.got().startsWith(h.answer)) << h.name << ": " << c.got().toStdString();
    EXPECT_TRUE(rig.log.join('\n').contains(h.closedAs)) << h.name << ": " << rig.log.join(" | ").toStdString();
    EXPECT_LT(grown, 64 * 1024) << h.name << ": grew " << grown << " kB";
    // The slot is free: a client that speaks the protocol is served.
    Client next(port);
    if (!h.token.isEmpty()) {
        next.send("AUTH " + h.token + "\n");
        EXPECT_EQ(next.line(), "OK");
    } else {
        next.send("AUTH x\n");
        EXPECT_EQ(next.line(), "ERR no token is needed here");
    }
}

const QByteArray kToken = "0123456789abcdef0123";

INSTANTIATE_TEST_SUITE_P(Rows, HostileClient, ::testing::Values(
    Hostile{"PendingRequestThenFlood", {}, "RECALL 13\n", 'x', true, false, 0, "closed: line too long", "ERR line too long"},
    Hostile{"RequestThenNewlinesNeverRead", {}, "AUTH x\n", '\n', false, false, 0, "invalid lines in a row", "ERR no token"},
    Hostile{"IdleWithEmptyLines", {}, "AUTH x\n", 0, false, false, 100, "closed: idle", "ERR no token"},
    Hostile{"HttpRequestWithRecallInItsBody", {},
            "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: 14\r\n\r\nx=\r\nRECALL 8\r\n",
            0, false, false, 0, "the first line is not a request", "ERR unknown request"},
    Hostile{"FloodWithoutALineEnd", {}, {}, 'x', false, false, 0, "closed: line too long", "ERR line too long"},
    Hostile{"RecallThenHalfClose", {}, "RECALL 9\n", 0, false, true, 0, "recall 9 from tcp 127.0.0.1:", ""},
    Hostile{"TokenListenerSilent", kToken, {}, 0, false, false, 0, "closed: no request in time", ""},
    Hostile{"TokenListenerRecallWithoutAuth", kToken, "RECALL 8\n", 0, false, false, 0, "refused: no valid AUTH",
            "ERR not authorised"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileClients, IdleUnauthorisedConnectionsDoNotLockOutTheTokenHolder)
{
    ServerRig rig;
    const quint16 port = rig.listen(kToken);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 17; ++i) idle.push_back(std::make_unique<RawClient>(port));
    waitUntil([] { return false; }, 300);
    Client c(port);
    c.send("AUTH " + kToken + "\n");
    EXPECT_EQ(c.line(), "OK");
    EXPECT_TRUE(rig.log.join('\n').contains("closed: no request yet, and a newer connection came"));
    // The rest run out of time to speak.
    rig.server.firstRequestMs = 300;
    std::vector<std::unique_ptr<RawClient>> late;
    for (int i = 0; i < 3; ++i) late.push_back(std::make_unique<RawClient>(port));
    for (auto& l : late) EXPECT_TRUE(waitUntil([&] { return l->closedByServer(); }, 3000));
    EXPECT_EQ(inFrames(rig), 0);
}

TEST(HostileClients, WrongTokensAreAnsweredEverLater)
{
    ServerRig rig;
    rig.server.authDelayMs = 1;
    rig.server.authDelayMaxMs = 8;
    const quint16 port = rig.listen(kToken);
    for (int i = 0; i < 300; ++i) {
        RawClient c(port);
        c.send("AUTH wrong-token-number-" + QByteArray::number(i) + "\n");
        ASSERT_TRUE(waitUntil([&] { return c.closedByServer(); }, 3000)) << i;
        ASSERT_EQ(c.got(), "ERR not authorised: wrong token\n") << i;
    }
    const QString log = rig.log.join('\n');
    EXPECT_TRUE(log.contains("wrong token (failure 1 from 127.0.0.1; answered after 1 ms)")) << log.left(400).toStdString();
    EXPECT_TRUE(log.contains("wrong token (failure 4 from 127.0.0.1; answered after 8 ms)"));
    EXPECT_TRUE(log.contains("wrong token (failure 300 from 127.0.0.1; answered after 8 ms)"));
    EXPECT_TRUE(waitUntil([&] { return rig.server.clients() == 0; }, 3000));
    // Guesses at once are answered one per delay, and never more than a few wait at a time.
    rig.log.clear();
    std::vector<std::unique_ptr<RawClient>> many;
    for (int i = 0; i < 12; ++i) {
        many.push_back(std::make_unique<RawClient>(port));
        many.back()->send("AUTH guess-" + QByteArray::number(i) + "\n");
    }
    for (auto& c : many) EXPECT_TRUE(waitUntil([&] { return c->closedByServer(); }, 5000));
    qint64 longest = 0;
    for (const QString& l : rig.log) {
        const qsizetype at = l.indexOf("answered after ");
        if (at >= 0) longest = std::max<qint64>(longest, l.mid(at + 15).section(' ', 0, 0).toLongLong());
    }
    // Eight wait at once: the last is answered after several delays, not after one.
    EXPECT_GT(longest, 3 * 8) << rig.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_LE(rig.server.clients(), 0);
    // The right token is still taken, and forgives the address.
    Client ok(port);
    ok.send("AUTH " + kToken + "\n");
    EXPECT_EQ(ok.line(), "OK");
    EXPECT_EQ(inFrames(rig), 0);
}

TEST(HostileClients, ManyClientsFromOneAddressLeaveRoomForOthers)
{
    ServerRig rig;
    rig.server.maxPerAddress = 2;
    const quint16 port = rig.listen();
    std::vector<std::unique_ptr<Client>> mine;
    for (int i = 0; i < 3; ++i) {
        mine.push_back(std::make_unique<Client>(port));
        mine.back()->send("AUTH x\n");
    }
    EXPECT_EQ(mine[0]->line(), "ERR no token is needed here");
    EXPECT_EQ(mine[1]->line(), "ERR no token is needed here");
    EXPECT_EQ(mine[2]->line(), "ERR busy: too many clients");
    EXPECT_TRUE(mine[2]->closedByServer());
    EXPECT_TRUE(rig.log.join('\n').contains("2 clients from 127.0.0.1 already"));
}

} // namespace
