// TComm over the in-memory port: answer recognition, rounds, time-outs (virtual time),
// opening, and one transaction at a time.
#include "Hex.h"
#include "link/Comm.h"
#include "link/TokenRule.h"
#include "link/UnitSession.h"
#include "link/Commands.h"
#include "link/FakePort.h"
#include "link/Frame.h"
#include "link/LineTiming.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstring>
#include <functional>

namespace {

// A TComm on a fake line whose unit answers each frame from a script.
class LinkComm : public ::testing::Test {
protected:
    void SetUp() override
    {
        line = std::make_shared<FakeLine>();
        line->anyDevice = true;
        line->fallback.respond = [this](const QByteArray& w) -> QByteArray {
            if (w == "Start") return {};
            ++frames;
            if (script) return script(frames);
            return {};
        };
        auto p = std::make_unique<FakePort>(line);
        port = p.get();
        comm.setPort(std::move(p));
        comm.Com = 1;
        comm.Open();
        line->writes.clear();
    }

    QByteArray rx(int n) const { return QByteArray(reinterpret_cast<const char*>(comm.rxBuffer()), n); }
    bool rxEmpty() const
    {
        const uint8_t* b = comm.rxBuffer();
        for (int i = 0; i < TComm::RxBufferSize; ++i)
            if (b[i]) return false;
        return true;
    }
    // Leaves a previous good answer in the buffer, to see whether a failure empties it.
    void primeBuffer()
    {
        script = [](int) { return frame::answer("QOR digital"); };
        comm.Send(Cmd::single(Cmd::Identify));
        ASSERT_EQ(comm.State, TComm::Answered);
        line->writes.clear();
        frames = 0;
    }

    std::shared_ptr<FakeLine> line;
    FakePort* port = nullptr;
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    int frames = 0;
    std::function<QByteArray(int)> script;
};

struct AnswerCase {
    const char* name;
    QByteArray reply;   // bytes after the request
    int state;
    int count;          // EmpfAnz; -1: left as the previous answer set it
    QByteArray stored;  // expected start of the receive buffer; empty: buffer emptied
};

// How long `payload`'s frame is on the wire at 19200 baud: the answer window starts after it.
int wireMs(const QByteArray& payload)
{
    return linetiming::wireMs(frame::build(payload).size(), 19200);
}

QByteArray longAnswer(int dataBytes)
{
    QByteArray d;
    for (int i = 0; i < dataBytes; ++i) d.append(char('A' + i % 26));
    return frame::answer(d);
}

TEST_F(LinkComm, RecognisesAnswers)
{
    const AnswerCase cases[] = {
        {"one data byte", hex("02 41 BF 03"), 6, 1, hex("41 BF")},
        {"escaped data", frame::answer(hex("05 00 1F")), 6, 3, hex("05 00 1F DC")},
        {"checksum only", hex("02 0A 20 03"), 6, 0, hex("00")},
        {"bad checksum", hex("02 41 BE 03"), 5, 0, {}},
        {"end before start", hex("03"), 5, 0, {}},
        {"end without start, sum adds up", hex("41 BE 03"), 5, 0, {}},
        {"start then end at once", hex("02 03"), 5, 0, {}},
        {"noise skipped inside",
         hex("02 00 41 01 04 07 08 09 0B 0C 0D 0E 0F 10 11 1F BF 03"), 6, 1, hex("41 BF")},
        {"second start restarts", hex("02 58 59 02 41 BF 03"), 6, 1, hex("41 BF")},
        {"garbage before start", hex("5A 5A 02 41 BF 03"), 6, 1, hex("41 BF")},
        {"acknowledge byte", hex("02 41 06"), 3, -1, hex("41 4F 52")},
        {"refusal byte", hex("05"), 5, -1, QByteArray("QOR")},
        {"35 data bytes fit", longAnswer(35), 6, 35, longAnswer(35).mid(1, 35)},
        {"36 data bytes overflow", longAnswer(36), 5, 0, {}},
        {"over-long answer", longAnswer(60), 5, 0, {}},
        {"over-long answer whose sum would pass",
         hex("02") + QByteArray(36, 'A') + hex("D2 03"), 5, 0, {}},
        {"truncated answer", hex("02 41"), 4, 0, {}},
        {"silence", QByteArray(), 4, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        primeBuffer();
        const QByteArray reply = c.reply;
        script = [reply](int) { return reply; };
        comm.Send(Cmd::memRead(0x5C000));
        EXPECT_EQ(comm.State, c.state);
        EXPECT_EQ(comm.EmpfAnz, c.count < 0 ? 11 : c.count);
        if (c.stored.isEmpty())
            EXPECT_TRUE(rxEmpty()) << show(rx(40));
        else
            EXPECT_EQ(show(rx(int(c.stored.size()))), show(c.stored));
        EXPECT_EQ(line->writes.size(), 1u);  // a data request is sent once
    }
}

TEST_F(LinkComm, WritesTheFrameAfterDiscardingStaleInput)
{
    port->inject(hex("06"));  // stale acknowledgement from earlier
    comm.Send(hex("36"));
    ASSERT_EQ(line->writes.size(), 1u);
    EXPECT_EQ(show(line->writes[0].bytes), show(hex("04 36 CA 08")));
    EXPECT_EQ(comm.State, TComm::TimedOut);  // the stale byte did not count
}

struct PlainCase {
    const char* name;
    int repeat;
    int answerOnRound;  // 0: never
    const char* answer;
    int state;
    int writes;
    int windows;  // answer windows waited out
    int guards;   // quiet waits after an unanswered round, before the next one
};

TEST_F(LinkComm, PlainCommandRounds)
{
    const PlainCase cases[] = {
        {"silent, Repeat 3: four rounds, about 2 s", 3, 0, "", 4, 4, 4, 3},
        {"silent, Repeat 0", 0, 0, "", 4, 1, 1, 0},
        {"ack at once", 3, 1, "06", 3, 1, 0, 0},
        {"ack in the third round", 3, 3, "06", 3, 3, 2, 2},
        {"refused", 3, 1, "05", 5, 1, 0, 0},
        {"noise, then ack", 2, 1, "41 02 03 00 06", 3, 1, 0, 0},
        {"noise only", 1, 1, "41 42 43", 4, 2, 2, 1},
    };
    const int wire = wireMs(Cmd::prepareBlock(7));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line->nowUs += linetiming::QuietGuardMs * 1000;  // the line has settled since the last case
        line->writes.clear();
        frames = 0;
        const int on = c.answerOnRound;
        const QByteArray answer = hex(c.answer);
        script = [on, answer](int n) { return n == on ? answer : QByteArray(); };
        comm.Repeat = c.repeat;
        const qint64 t0 = line->nowUs / 1000;
        comm.Send(Cmd::prepareBlock(7));
        const qint64 took = line->nowUs / 1000 - t0;
        EXPECT_EQ(comm.State, c.state);
        EXPECT_EQ(int(line->writes.size()), c.writes);
        const int least = c.windows * TComm::AnswerWindowMs + c.guards * linetiming::QuietGuardMs;
        EXPECT_GE(took, least);
        EXPECT_LE(took, least + c.windows * (wire + 2) + 2);
        for (const auto& w : line->writes) EXPECT_EQ(show(w.bytes), show(frame::build(Cmd::prepareBlock(7))));
    }
}

// The line's counters: every frame written, the repeats of a frame that went unanswered
// (the line's own rounds and the caller's next try), transactions that stayed unanswered,
// and when the unit last said anything.
TEST_F(LinkComm, CountersFollowTheLine)
{
    struct Case {
        const char* name;
        std::function<void()> send;
        std::function<QByteArray(int)> unit;
        quint64 frames, repeats, timeouts;
        bool answered;
    };
    const QByteArray keepAlive = Cmd::single(Cmd::KeepAlive);
    const Case cases[] = {
        {"silent, Repeat 3: four writes, one time-out", [&] { comm.Send(Cmd::prepareBlock(7)); },
         [](int) { return QByteArray(); }, 4, 3, 1, false},
        {"ack in the third round", [&] { comm.Send(keepAlive); },
         [](int n) { return n == 3 ? hex("06") : QByteArray(); }, 3, 2, 0, true},
        {"a refusal is an answer", [&] { comm.Send(keepAlive); }, [](int) { return hex("05"); }, 1, 0, 0, true},
        {"the caller's tries of a read", [&] { SendUntil(comm, Cmd::memRead(0), 4, TComm::Answered); },
         [](int n) { return n == 3 ? frame::answer("QOR") : QByteArray(); }, 3, 2, 2, true},
        {"another frame after an unanswered one is no repeat",
         [&] { comm.Send(Cmd::memRead(0)); comm.Send(Cmd::memRead(16)); }, [](int) { return QByteArray(); }, 2, 0, 2,
         false},
        {"a bad answer frame is not heard", [&] { comm.Send(Cmd::memRead(0)); },
         [](int) { return hex("02 41 BE 03"); }, 1, 0, 0, false},
        {"the next tick after an unanswered one", [&] { comm.Send(keepAlive); comm.Send(keepAlive); },
         [](int) { return QByteArray(); }, 8, 7, 2, false},
    };
    comm.Repeat = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line->nowUs += 1000 * 1000;  // the line has settled since the last case
        frames = 0;
        script = c.unit;
        const LinkCounters before = comm.counters();
        const qint64 wallBefore = QDateTime::currentMSecsSinceEpoch();
        c.send();
        const LinkCounters& after = comm.counters();
        EXPECT_EQ(after.framesSent - before.framesSent, c.frames);
        EXPECT_EQ(after.repeats - before.repeats, c.repeats);
        EXPECT_EQ(after.timeouts - before.timeouts, c.timeouts);
        if (c.answered)
            EXPECT_GE(after.lastAnswerMs, wallBefore);
        else
            EXPECT_EQ(after.lastAnswerMs, before.lastAnswerMs);
        EXPECT_EQ(after.reconnects, 0u);
    }
}

TEST_F(LinkComm, DataRequestIgnoresRepeatAndWaitsLongerPerByte)
{
    comm.Repeat = 3;
    script = [](int) { return hex("02 41 42"); };  // three bytes, then silence
    const qint64 t0 = line->nowUs / 1000;
    comm.Send(Cmd::memRead(0));
    EXPECT_EQ(comm.State, 4);
    EXPECT_EQ(line->writes.size(), 1u);
    const qint64 took = line->nowUs / 1000 - t0;
    EXPECT_GE(took, 500 + 3 * 25);
    EXPECT_LE(took, 500 + 3 * 25 + wireMs(Cmd::memRead(0)) + 5);
}

TEST_F(LinkComm, EndlessSenderEndsInTimeOut)
{
    line->byteTimeUs = 521;  // 19200 baud
    script = [](int) { return QByteArray(20000, 'A'); };
    const qint64 t0 = line->nowUs / 1000;
    comm.Send(Cmd::memRead(0));
    EXPECT_EQ(comm.State, 4);
    EXPECT_EQ(comm.EmpfAnz, 0);
    const qint64 took = line->nowUs / 1000 - t0;
    EXPECT_LE(took, 500 + TComm::MaxExtendingBytes * 25 + wireMs(Cmd::memRead(0)) + 5);
}

TEST_F(LinkComm, OpenSettingsAndStart)
{
    struct { BR rate; int baud; } rates[] = {{BR9600, 9600}, {BR19200, 19200}, {BR38400, 38400}};
    for (auto r : rates) {
        line->writes.clear();
        comm.Baudrate = r.rate;
        comm.Com = 3;
        comm.Open();
        EXPECT_TRUE(comm.isOpen());
        EXPECT_EQ(port->baud(), r.baud);
        EXPECT_EQ(port->device(), portDevice(3));
        ASSERT_EQ(line->writes.size(), 1u);
        EXPECT_EQ(line->writes[0].bytes, QByteArray("Start"));  // unframed
    }
}

TEST_F(LinkComm, ComZeroClosesAndKeepsState)
{
    for (int com : {0, -1}) {
        comm.Com = 1;
        comm.Open();
        comm.State = 6;
        comm.Com = com;
        comm.Open();
        EXPECT_FALSE(comm.isOpen());
        EXPECT_EQ(comm.State, 6);
    }
}

TEST_F(LinkComm, OpenFailures)
{
    line->anyDevice = false;
    line->devices[portDevice(2)].busy = true;
    line->devices[portDevice(4)].refuseSettings = true;
    struct { int com; int state; bool open; } cases[] = {{1, 20, false}, {2, 20, false}, {4, 0, true}};
    for (auto c : cases) {
        comm.State = 0;
        comm.Com = c.com;
        comm.Open();
        EXPECT_EQ(comm.State, c.state) << c.com;
        EXPECT_EQ(comm.isOpen(), c.open) << c.com;
    }
}

TEST_F(LinkComm, SendWithoutPortTimesOut)
{
    comm.Com = 0;
    comm.Open();
    line->writes.clear();
    comm.Send(Cmd::single(Cmd::KeepAlive));
    EXPECT_EQ(comm.State, 4);
    comm.Send(Cmd::single(Cmd::Identify));
    EXPECT_EQ(comm.State, 4);
    EXPECT_TRUE(line->writes.empty());
}

TEST_F(LinkComm, PayloadLengthLimits)
{
    comm.Send(QByteArray(TComm::MaxPayload, char(0x01)));
    ASSERT_EQ(line->writes.size(), 1u);
    EXPECT_LE(line->writes[0].bytes.size(), 280);
    line->writes.clear();
    comm.Send(QByteArray(TComm::MaxPayload + 1, char(0x01)));
    comm.Send(QByteArray());
    EXPECT_TRUE(line->writes.empty());
    EXPECT_EQ(comm.State, 4);
}

// A handler running inside the wait (a timer tick, a knob) sends too: it must be dropped
// without touching the port, the buffer or State.
TEST_F(LinkComm, SendInsideWaitIsDropped)
{
    int nested = 0;
    int stateSeen = -1, stateAfter = -1;
    bool busySeen = false;
    line->duringWait = [&] {
        if (nested++) return;
        busySeen = comm.waiting();
        stateSeen = comm.State;
        comm.Send(Cmd::single(Cmd::KeepAlive));
        comm.Send(Cmd::memRead(0x1234));
        comm.Com = 2;
        comm.Open();  // pulling the port away mid-wait is refused as well
        stateAfter = comm.State;
    };
    script = [](int) { return QByteArray(); };
    comm.Send(Cmd::memRead(0));  // the silent unit makes it wait
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(stateSeen, TComm::Sending);
    EXPECT_EQ(stateAfter, TComm::Sending);
    EXPECT_EQ(line->writes.size(), 1u);
    EXPECT_EQ(port->device(), portDevice(1));
    EXPECT_EQ(comm.State, 4);
    EXPECT_FALSE(comm.waiting());

    // Once the transaction is over, sends go through again.
    line->duringWait = nullptr;
    script = [](int) { return hex("06"); };
    comm.Send(Cmd::single(Cmd::KeepAlive));
    EXPECT_EQ(comm.State, 3);
}

TEST_F(LinkComm, ReadByteNeverBlocks)
{
    EXPECT_EQ(comm.ReadByte(), -1);
    port->inject(hex("FF 00"));
    EXPECT_EQ(comm.ReadByte(), 0xFF);
    EXPECT_EQ(comm.ReadByte(), 0x00);
    EXPECT_EQ(comm.ReadByte(), -1);
}

}  // namespace

namespace {

TEST_F(LinkComm, SendUntilTriesAndOutcome)
{
    struct Case {
        const char* name;
        QByteArray payload;
        int tries;
        int state;
        int answerOnFrame;  // 0: never
        QByteArray answer;
        int result;
        int writes;
    } cases[] = {
        {"identify, silent", Cmd::single(Cmd::Identify), Cmd::IdentifyTries, 6, 0, {}, 1, 5},
        {"version on the second try", Cmd::single(Cmd::GetVersion), Cmd::GetVersionTries, 6, 2,
         frame::answer(hex("02 16")), 0, 2},
        {"mem write acknowledged", Cmd::memWrite(0x5C010, hex("01")), Cmd::MemWriteTries, 3, 1, hex("06"), 0, 1},
        {"mem write refused every time", Cmd::memWrite(0x5C010, hex("01")), Cmd::MemWriteTries, 3, -1, hex("05"),
         1, 4},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        line->writes.clear();
        frames = 0;
        comm.Repeat = 0;
        const int on = c.answerOnFrame;
        const QByteArray answer = c.answer;
        script = [on, answer](int n) { return (on < 0 || n == on) ? answer : QByteArray(); };
        EXPECT_EQ(SendUntil(comm, c.payload, c.tries, c.state), c.result);
        EXPECT_EQ(int(line->writes.size()), c.writes);
        for (const auto& p : line->payloads()) EXPECT_EQ(show(p), show(c.payload));
    }
}

TEST_F(LinkComm, LinkGate)
{
    LinkGate gate(comm);
    script = [](int) { return hex("06"); };
    comm.State = 4;  // a failed search left a time-out behind

    gate.connected = false;
    gate.SendModuleParam(26, 3, 0x00000A00);
    gate.SendModulePlace(0x90680A00);
    gate.SendCommand(Cmd::single(Cmd::KeepAlive));
    EXPECT_TRUE(line->writes.empty());
    EXPECT_EQ(comm.State, 4);
    comm.State = 6;  // even a stale success is not reported through a closed gate
    EXPECT_EQ(SendUntil(gate, Cmd::memRead(0), Cmd::MemReadTries, 6), 1);
    EXPECT_TRUE(line->writes.empty());
    EXPECT_EQ(comm.State, 6);

    gate.connected = true;
    gate.SendModuleParam(26, 3, 0x00000A00);
    gate.SendModulePlace(0x90680A00);
    const QList<QByteArray> expected = {hex("73 02 80 68 03 00 00 00 0A 00"), hex("73 01 90 68 0A 00")};
    EXPECT_EQ(line->payloads(), expected);
    EXPECT_EQ(comm.State, 3);
    EXPECT_EQ(SendUntil(gate, Cmd::single(Cmd::KeepAlive), 1, 3), 0);
}

}  // namespace

namespace {

// A unit that answers late, one frame at a time, at 19200 baud. An answer names no frame:
// one that comes after its window must never count for a later frame, or a transfer ends
// "acknowledged" (or with data) for frames the unit never took. Whatever the delay, every
// write reported acknowledged was taken, and every read reported answered carries the data
// asked for.
struct LateCase {
    const char* name;
    int lateMs;       // answer complete this long after the frame has left the wire
    int onlyFrame;    // 0: every frame late; else only this one (counted from 1, repeats too)
    int silentAfter;  // frames the unit takes and answers; later ones it ignores (-1: all)
    bool allDone;     // every transaction of the run succeeds
};

const LateCase lateCases[] = {
    {"on time", 0, 0, -1, true},
    {"just under the window", 499, 0, -1, true},
    {"at the window", 500, 0, -1, true},
    {"just over the window", 502, 0, -1, false},
    {"over, a unit busy writing", 600, 0, 9, false},
    {"one answer late, then silence", 600, 3, 5, false},
    {"one answer far too late, then silence", 1400, 3, 7, false},
};

class LinkLateAnswers : public LinkComm {
protected:
    // Sets up the unit for `c`; `answer` gives the reply to a payload the unit takes.
    void unit(const LateCase& c, std::function<QByteArray(const QByteArray&)> answer)
    {
        line->byteTimeUs = 521;
        line->nowUs += 1000000;  // past anything earlier on the line
        taken.clear();
        script = nullptr;
        frames = 0;
        line->fallback.respond = [this, c, answer](const QByteArray& w) -> QByteArray {
            if (w == "Start") return {};
            ++frames;
            if (c.silentAfter >= 0 && frames > c.silentAfter) return {};
            const auto p = frame::decode(w);
            if (!p) return {};
            taken.append(*p);
            return answer(*p);
        };
        line->fallback.answerDelayUs = [this, c](const QByteArray& w) -> qint64 {
            if (w == "Start" || c.lateMs == 0 || (c.onlyFrame && frames != c.onlyFrame)) return 0;
            return qint64(c.lateMs) * 1000 - line->byteTimeUs;
        };
    }
    QList<QByteArray> taken;
};

TEST_F(LinkLateAnswers, WritesReportedAcknowledgedWereTaken)
{
    for (const auto& c : lateCases) {
        SCOPED_TRACE(c.name);
        unit(c, [](const QByteArray&) { return hex("06"); });
        comm.Repeat = 2;
        int done = 0;
        for (int i = 0; i < 6; ++i) {
            const QByteArray w = Cmd::memWrite(0x58000 + 8u * unsigned(i), QByteArray(8, char('a' + i)));
            if (SendUntil(comm, w, Cmd::MemWriteTries, TComm::Acknowledged) != 0) break;
            EXPECT_TRUE(taken.contains(w)) << "write " << i << " reported acknowledged, never taken";
            ++done;
        }
        EXPECT_EQ(done == 6, c.allDone) << done;
    }
}

TEST_F(LinkLateAnswers, ReadsCarryTheDataAskedFor)
{
    const auto memoryAt = [](const QByteArray& payload) {
        // 16 bytes that tell the address apart: its low byte and the offset.
        QByteArray d;
        for (int k = 0; k < 16; ++k) d.append(char(uint8_t(payload[4]) + k));
        return d;
    };
    for (const auto& c : lateCases) {
        SCOPED_TRACE(c.name);
        unit(c, [&](const QByteArray& p) { return frame::answer(memoryAt(p)); });
        int done = 0;
        for (int i = 0; i < 6; ++i) {
            const QByteArray r = Cmd::memRead(0x58000 + 16u * unsigned(i));
            if (SendUntil(comm, r, Cmd::MemReadTriesConfig, TComm::Answered) != 0) break;
            EXPECT_EQ(comm.EmpfAnz, 16);
            EXPECT_EQ(show(rx(16)), show(memoryAt(r))) << "read " << i;
            ++done;
        }
        EXPECT_EQ(done == 6, c.allDone) << done;
    }
}

// The quiet waits end with the late answers: once the unit answers in time again, frames go
// out at full speed, with no guard time between them.
TEST_F(LinkLateAnswers, FullSpeedAgainAfterTheLateAnswers)
{
    for (const bool reads : {false, true}) {
        SCOPED_TRACE(reads ? "reads" : "writes");
        unit({"one late", 600, 3, -1, true},
             [reads](const QByteArray&) { return reads ? frame::answer(QByteArray(16, 'r')) : hex("06"); });
        comm.Repeat = 2;
        qint64 lastFour = 0;
        for (int i = 0; i < 10; ++i) {
            const QByteArray p = reads ? Cmd::memRead(0x58000 + 16u * unsigned(i))
                                       : Cmd::memWrite(0x58000 + 8u * unsigned(i), QByteArray(8, char('a' + i)));
            const qint64 t0 = line->nowUs;
            ASSERT_EQ(SendUntil(comm, p, 4, reads ? TComm::Answered : TComm::Acknowledged), 0) << i;
            if (i >= 6) lastFour += line->nowUs - t0;
        }
        // Each is its frame and its answer on the wire, some 10 to 20 ms.
        EXPECT_LT(lastFour, 4 * 25 * 1000);
    }
}

// Once an answer has started, waiting for the rest wakes a few times (the last bytes are
// waited for one by one, so that their arrival is seen at once), not once per byte.
TEST_F(LinkComm, WaitWakesAFewTimesPerAnswer)
{
    line->byteTimeUs = 521;
    struct { const char* name; QByteArray request; QByteArray data; int maxWaits; } cases[] = {
        {"memory read", Cmd::memRead(0x5C000), QByteArray("ABCDEFGHIJKLMNOP"), 4},
        {"memory read, escaped bytes", Cmd::memRead(0x5C000), hex("00 01 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E"), 6},
        {"memory read of zeros, every byte escaped", Cmd::memRead(0x5C000), QByteArray(16, '\0'), 7},
        {"version", Cmd::single(Cmd::GetVersion), hex("42 43"), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = frame::answer(c.data);
        script = [answer](int) { return answer; };
        line->waits = 0;
        const qint64 t0 = line->nowUs;
        comm.Send(c.request);
        ASSERT_EQ(comm.State, TComm::Answered);
        EXPECT_EQ(show(rx(int(c.data.size()))), show(c.data));
        EXPECT_LE(line->waits, c.maxWaits);
        // No later than a millisecond after the answer's last byte.
        const qint64 lastByteUs = t0 + line->byteTimeUs * (frame::build(c.request).size() + answer.size());
        EXPECT_LE(line->nowUs, lastByteUs + 1000);
    }
}

}  // namespace

// Only the holder of the session token sends. Every way of sending names its caller when
// it does so without the token: the tests and debug builds stop there, a release program
// refuses the frame and writes nothing.
TEST_F(LinkComm, AFrameWithoutTheTokenIsRefusedAndNamesItsCaller)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LinkGate gate(comm);
    gate.connected = true;
    script = [](int) { return hex("06"); };
    struct Case {
        const char* how;
        std::function<void()> send;
    } cases[] = {
        {"TComm::Send", [&] { comm.Send(Cmd::single(Cmd::KeepAlive)); }},
        {"SendUntil on the line", [&] { SendUntil(comm, Cmd::memRead(0), Cmd::MemReadTries, TComm::Answered); }},
        {"the gate's command", [&] { gate.SendCommand(Cmd::single(Cmd::KeepAlive)); }},
        {"the gate's module word", [&] { gate.SendModuleParam(26, 3, 0x00000A00); }},
        {"SendUntil through the gate", [&] { SendUntil(gate, Cmd::single(Cmd::GetVersion), 3, TComm::Answered); }},
    };
    token.release();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        tokenrule::setBreach(tokenrule::Breach::Abort);
        EXPECT_DEATH(c.send(), "sent without the session token at [^ ]*CommTest\\.cpp:[0-9]+");
        tokenrule::setBreach(tokenrule::Breach::Refuse);
        comm.State = TComm::Answered;
        c.send();
        EXPECT_TRUE(line->writes.empty());
        EXPECT_EQ(comm.State, TComm::NotSent);
        EXPECT_EQ(comm.EmpfAnz, 0);
    }
    tokenrule::setBreach(tokenrule::Breach::Abort);
    // With the token the same frames go out.
    token = SessionToken::join(comm);
    gate.SendCommand(Cmd::single(Cmd::KeepAlive));
    EXPECT_EQ(comm.State, TComm::Acknowledged);
}
