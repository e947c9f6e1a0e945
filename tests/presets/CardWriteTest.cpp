// On a scripted line: what counts as a verified card write, and keep-alive ticks inside waits.
#include "RecordingUi.h"

#include "link/Comm.h"
#include "link/UnitSession.h"
#include "link/Commands.h"
#include "link/FakePort.h"
#include "link/Frame.h"
#include "link/LinkGate.h"
#include "presets/UnitOperations.h"

#include <gtest/gtest.h>

using namespace qor;

namespace {

// A unit that acknowledges writes and answers every card read with `readBack`.
struct CardRig {
    // Members are built in order, so the token, gate and operations all refer to a comm that
    // already exists and outlives them.
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    LinkGate gate{comm};
    PresetMemory memory;
    RecordingUi ui;
    UnitOperations ops{gate, memory, ui};

    // Filled in by FakePort::answering through the pointer passed to it; the tests use it to read
    // the writes and to script delays and waits.
    std::shared_ptr<FakeLine> line;

    explicit CardRig(QByteArray readBack)
    {
        // Replies per decoded request: nothing for an undecodable or empty frame, the framed
        // `readBack` for a card read, and a single Ack byte for anything else.
        comm.setPort(FakePort::answering([readBack](const QByteArray& written) -> QByteArray {
            const auto payload = frame::decode(written);
            if (!payload || payload->isEmpty()) return {};
            if (uint8_t(payload->at(0)) == Cmd::SmartCardRead) return frame::answer(readBack);
            return QByteArray(1, char(frame::Ack));
        }, &line));
        comm.Com = 1;
        comm.Open();
        // Marks the gate connected so that operations use the line.
        gate.connected = true;
    }
};

} // namespace

TEST(WriteCardVerified, WhatCountsAsAMatch)
{
    const QByteArray data = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");
    const struct {
        const char* what;
        QByteArray written;
        QByteArray readBack;
        int result;
        int shortAnswerMessages;
    } cases[] = {
        {"same 16 bytes", data, data, 0, 0},
        {"different data", data, QByteArray(16, 0), 1, 0},
        {"answer shorter than the data never matches", data, data.left(3), 1, 40},
        {"short write, full answer", data.left(2), data, 0, 0},
        {"short write, answer as long as the data", data.left(3), data.left(3), 0, 1},
    };
    // A fresh rig per case, so UI messages and line state never carry over from one case to the
    // next.
    for (const auto& c : cases) {
        CardRig rig(c.readBack);
        EXPECT_EQ(rig.ops.WriteCardVerified(Cmd::smartCardWrite(0x1030, c.written)), c.result) << c.what;
        EXPECT_EQ(int(rig.ui.messages.size()), c.shortAnswerMessages) << c.what;
        for (const auto& m : rig.ui.messages) EXPECT_EQ(m.text, "Error reading from QOR.");
    }
}

TEST(KeepAlive, TickWhileATransactionWaitsSendsNothing)
{
    CardRig rig(QByteArray(16, 0));
    rig.line->byteTimeUs = 1000; // answers take a while, so every transaction waits
    int ticks = 0;
    // Called while a transaction waits for its answer; it fires the keep-alive tick there, as the
    // timer would.
    rig.line->duringWait = [&] {
        ++ticks;
        rig.ops.Timer1Timer();
    };
    // Drops what Open wrote, so the payload count below covers only the memory write.
    rig.line->writes.clear();
    const QByteArray header(16, 1);
    EXPECT_EQ(rig.ops.WriteUnitMemory(0x0005C000, reinterpret_cast<const uint8_t*>(header.constData()), 16), 0);
    EXPECT_GT(ticks, 0);
    const auto payloads = rig.line->payloads();
    // Two MemWrite payloads and nothing else: the ticks during the waits put no KeepAlive between
    // them.
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_EQ(uint8_t(payloads[0][0]), Cmd::MemWrite);
    EXPECT_EQ(uint8_t(payloads[1][0]), Cmd::MemWrite);

    // Between transactions the tick goes out.
    rig.line->duringWait = nullptr;
    rig.ops.Timer1Timer();
    EXPECT_EQ(rig.line->payloads().back(), Cmd::single(Cmd::KeepAlive));
}
