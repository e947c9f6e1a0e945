// Configuration transfers: exact frames against the simulated unit on a pty,
// and the slow or failing units on the in-memory line with a virtual clock.
#include "config/ConfigTransfers.h"
#include "link/Comm.h"
#include "link/FakePort.h"
#include "link/Frame.h"
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "../TestApp.h"

#include <gtest/gtest.h>

using namespace qor::config;

namespace {

QCoreApplication& app() { return testApp<QCoreApplication>(); }

QByteArray hexBytes(const char* hex) { return QByteArray::fromHex(hex); }

ConfigRecord sampleRecord()
{
    ConfigRecord r;
    r.setMagic();
    r.setVersion(1, 10);
    for (int i = 4; i < 25; ++i)
        r.set(i, static_cast<uint8_t>(i));
    return r;
}

// Commands the simulated unit received, as payloads.
QList<QByteArray> received(const qorsim::Simulator& sim)
{
    QList<QByteArray> out;
    for (const auto& f : sim.transcript())
        if (f.direction == qorsim::Frame::In && f.kind == qorsim::Frame::Command)
            out.append(f.payload);
    return out;
}

class SimTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
        qputenv("QOR_PORT_DIR", dir.path().toLocal8Bit());
        comm.Com = 3;
        comm.Repeat = 3;
        comm.Open();
        ASSERT_TRUE(comm.isOpen());
        transfers.wait = [this](int ms) { waits.append(ms); };
        sim.clearTranscript();
    }

    QTemporaryDir dir;
    qorsim::Simulator sim;
    TComm comm;
    ModelConfigUi ui;
    ConfigTransfers transfers{comm, ui};
    QList<int> waits;
};

}  // namespace

TEST_F(SimTransfer, SaveToUnitFrames)
{
    qorsim::Faults f;
    f.busyPolls = 1;
    sim.setFaults(f);
    ConfigRecord record = sampleRecord();
    ui.controls.show(record);
    ASSERT_TRUE(transfers.saveToUnit(record));

    QList<QByteArray> want;
    want << hexBytes("320606") << hexBytes("b000058000") << hexBytes("b000058000");
    for (int off = 0; off < 56; off += 8)
        want << hexBytes("31000580").append(char(off)).append(char(8)).append(
                    reinterpret_cast<const char*>(record.data() + off), 8);
    want << hexBytes("310005bfff0155") << hexBytes("55");
    EXPECT_EQ(received(sim), want);
    for (int i = 3; i < 10; ++i)
        EXPECT_EQ(want[i].size(), 14);

    EXPECT_EQ(sim.unitMemory(ConfigAddress, 56), QByteArray(reinterpret_cast<const char*>(record.data()), 56));
    EXPECT_EQ(sim.unitMemory(ConfigMarkerAddress, 1), QByteArray(1, '\x55'));
    EXPECT_EQ(waits, QList<int>{1000});
    EXPECT_EQ(ui.progressTexts, QStringList{"Load Configuration to QOR"});
    EXPECT_FALSE(ui.progressVisible);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, "Save to unit ?");
    EXPECT_EQ(ui.boxes[0].caption, "REZorerove");
    EXPECT_EQ(record.versionMinor(), 10);
}

TEST_F(SimTransfer, DecliningSaveSendsNothingAndCollectsNothing)
{
    ui.answerYes = false;
    ConfigRecord record = ConfigRecord::defaults();
    ui.controls.meterMode = 1;
    EXPECT_FALSE(transfers.saveToUnit(record));
    EXPECT_TRUE(received(sim).isEmpty());
    EXPECT_EQ(record, ConfigRecord::defaults());
}

TEST_F(SimTransfer, LoadFromUnitReadsFourBlocks)
{
    QByteArray memory(72, '\0');
    for (int i = 0; i < 72; ++i)
        memory[i] = char(i + 1);
    memory[0] = 'b';
    memory[1] = 'r';
    memory[2] = 1;
    memory[3] = 10;
    sim.setUnitMemory(ConfigAddress, memory);
    ConfigRecord record;
    ASSERT_TRUE(transfers.loadFromUnit(record));
    EXPECT_EQ(received(sim), (QList<QByteArray>{hexBytes("b000058000"), hexBytes("b000058010"),
                                                hexBytes("b000058020"), hexBytes("b000058030")}));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record.data()), 56), memory.left(56));
    EXPECT_EQ(ui.progressTexts, QStringList{"Load Configuration from QOR"});
    EXPECT_EQ(ui.controls.presetOrder, 1);  // shown: byte 6 = 7 selects the last item
    EXPECT_TRUE(ui.boxes.isEmpty());
}

TEST_F(SimTransfer, SaveToChipCardFrames)
{
    ConfigRecord record = sampleRecord();
    ui.controls.show(record);
    ASSERT_TRUE(transfers.saveToChipCard(record));
    QList<QByteArray> want;
    for (int off = 0; off < 56; off += 8)
        want << hexBytes("340800").append(char(off)).append(reinterpret_cast<const char*>(record.data() + off), 8);
    EXPECT_EQ(received(sim), want);
    EXPECT_EQ(waits, QList<int>(7, 500));
    EXPECT_EQ(ui.boxes[0].text, "Save to ChipCard ?");
    EXPECT_EQ(ui.boxes[0].caption, "KELTRAVON");
    EXPECT_EQ(ui.progressTexts, QStringList{"Load Configuration to Chipcard"});
    // What was written is a "br" image: loading it back is refused.
    ConfigRecord loaded = ConfigRecord::defaults();
    EXPECT_FALSE(transfers.loadFromChipCard(loaded));
    EXPECT_EQ(loaded, ConfigRecord::defaults());
    EXPECT_EQ(ui.boxes.back().text, "Invalid ChipCard or ChipCard not present!");
    EXPECT_EQ(ui.boxes.back().caption, "KELTRAVON");
}

TEST_F(SimTransfer, LoadFromChipCardTakesA6699Image)
{
    QByteArray image(64, '\x07');
    image[0] = char(0x66);
    image[1] = char(0x99);
    sim.setUnitMemory(ChipCardImageAddress, image);
    ConfigRecord record;
    ASSERT_TRUE(transfers.loadFromChipCard(record));
    EXPECT_EQ(received(sim), (QList<QByteArray>{hexBytes("b00000f000"), hexBytes("b00000f010"),
                                                hexBytes("b00000f020"), hexBytes("b00000f030")}));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record.data()), 56), image.left(56));
    EXPECT_EQ(ui.progressTexts, QStringList{"Load Configuration from Chip Card"});
    EXPECT_TRUE(ui.boxes.isEmpty());
}

TEST_F(SimTransfer, ChipCardAbsentIsRefused)
{
    sim.setCardPresent(false);
    ConfigRecord record = sampleRecord();
    EXPECT_FALSE(transfers.loadFromChipCard(record));
    EXPECT_EQ(record, sampleRecord());
    EXPECT_EQ(ui.boxes.back().text, "Invalid ChipCard or ChipCard not present!");
}

// ---- Slow and failing units on the in-memory line --------------------------------

namespace {

// A scripted unit: acknowledges plain commands, answers reads with 16 bytes,
// and stays silent for `busyPolls` reads after each PrepareBlock.
struct ScriptedUnit {
    int busyPolls = 0;
    int busyLeft = 0;
    int refuseWriteAt = -1;  // MemWrite offset that is always refused
    bool refusePrepare = false;
    int answerSize = 16;
    int readsAnswered = -1;  // reads answered before the unit falls silent (-1: all)
    QByteArray respond(const QByteArray& written)
    {
        const auto p = frame::decode(written);
        if (!p || p->isEmpty())
            return {};
        const uint8_t code = uint8_t(p->at(0));
        if (code == 0x32) {
            if (refusePrepare)
                return QByteArray(1, char(frame::Nak));
            busyLeft = busyPolls;
        }
        if (code == 0x31 && p->size() == 14 && uint8_t(p->at(4)) == refuseWriteAt)
            return QByteArray(1, char(frame::Nak));
        if (code == 0xB0) {
            if (busyLeft > 0) {
                --busyLeft;
                return {};
            }
            if (readsAnswered == 0)
                return {};
            if (readsAnswered > 0)
                --readsAnswered;
            return frame::answer(QByteArray(answerSize, 'b'));
        }
        return code < 0x80 ? QByteArray(1, char(frame::Ack)) : QByteArray();
    }
};

class FakeTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        comm.setPort(FakePort::answering([this](const QByteArray& w) { return unit.respond(w); }, &line));
        comm.Com = 1;
        comm.Repeat = 3;
        comm.Open();
        transfers.wait = [](int) {};
    }
    int count(uint8_t code) const
    {
        int n = 0;
        for (const auto& p : line->payloads())
            n += uint8_t(p.at(0)) == code;
        return n;
    }

    ScriptedUnit unit;
    std::shared_ptr<FakeLine> line;
    TComm comm;
    ModelConfigUi ui;
    ConfigTransfers transfers{comm, ui};
    ConfigRecord record = sampleRecord();
};

}  // namespace

struct ReadinessCase {
    int busyPolls;
    bool ok;
};

class Readiness : public FakeTransfer, public ::testing::WithParamInterface<ReadinessCase> {};

TEST_P(Readiness, UnitReadyOnlyAtTheLastPollStillGetsTheRecord)
{
    unit.busyPolls = GetParam().busyPolls;
    EXPECT_EQ(transfers.saveToUnit(record), GetParam().ok);
    EXPECT_EQ(count(0xB0), std::min(GetParam().busyPolls + 1, 180));
    if (GetParam().ok) {
        EXPECT_EQ(count(0x31), 8);
        EXPECT_EQ(ui.boxes.size(), 1);  // only the question
    } else {
        EXPECT_EQ(count(0x31), 0);
        EXPECT_EQ(count(0x55), 0);
        EXPECT_EQ(ui.boxes.back().text, "Error while Transmission");
        EXPECT_EQ(ui.boxes.back().caption, "QOR");
    }
    EXPECT_FALSE(ui.progressVisible);
}

INSTANTIATE_TEST_SUITE_P(Polls, Readiness,
                         ::testing::Values(ReadinessCase{0, true}, ReadinessCase{179, true},
                                           ReadinessCase{180, false}, ReadinessCase{100000, false}));

TEST_F(FakeTransfer, PrepareNotAcknowledgedWritesNothing)
{
    unit.refusePrepare = true;
    EXPECT_FALSE(transfers.saveToUnit(record));
    EXPECT_EQ(count(0x32), 4);
    EXPECT_EQ(count(0xB0), 0);
    EXPECT_EQ(count(0x31), 0);
    EXPECT_EQ(ui.boxes.back().text, "Error while Transmission");
}

TEST_F(FakeTransfer, RefusedDataFrameStillSendsMarkerAndClose)
{
    unit.refuseWriteAt = 16;
    EXPECT_FALSE(transfers.saveToUnit(record));
    const auto payloads = line->payloads();
    QList<QByteArray> writes;
    for (const auto& p : payloads)
        if (uint8_t(p.at(0)) == 0x31)
            writes.append(p);
    ASSERT_EQ(writes.size(), 2 + 4 + 1);  // offsets 0, 8, four tries at 16, marker
    EXPECT_EQ(writes.back(), hexBytes("310005bfff0155"));
    EXPECT_EQ(payloads.back(), hexBytes("55"));
    EXPECT_EQ(ui.boxes.back().text, "Error while Transmission!");
    EXPECT_EQ(ui.boxes.back().caption, "QOR");
}

TEST_F(FakeTransfer, ShortReplyCountsAsFailedRead)
{
    unit.answerSize = 8;
    ConfigRecord loaded = ConfigRecord::defaults();
    EXPECT_FALSE(transfers.loadFromUnit(loaded));
    EXPECT_EQ(count(0xB0), 3);
    EXPECT_EQ(loaded, ConfigRecord::defaults());
    EXPECT_EQ(ui.boxes.back().text, "Error while Transmission!");
    EXPECT_EQ(ui.boxes.back().caption, "QOR");

    ui.boxes.clear();
    EXPECT_FALSE(transfers.loadFromChipCard(loaded));
    ASSERT_EQ(ui.boxes.size(), 2);
    EXPECT_EQ(ui.boxes[0].caption, "KVN");
    EXPECT_EQ(ui.boxes[1].text, "Invalid ChipCard or ChipCard not present!");
    EXPECT_EQ(loaded, ConfigRecord::defaults());
}

TEST_F(FakeTransfer, FailedLoadShowsTheBlocksReadSoFar)
{
    unit.readsAnswered = 2;
    ConfigRecord loaded = ConfigRecord::defaults();
    EXPECT_FALSE(transfers.loadFromUnit(loaded));
    EXPECT_EQ(count(0xB0), 2 + 3);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(loaded.at(i), 'b') << "byte " << i;
    for (int i = 32; i < 56; ++i)
        EXPECT_EQ(loaded.at(i), ConfigRecord::defaults().at(i)) << "byte " << i;
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, "Error while Transmission!");
    EXPECT_FALSE(ui.progressVisible);
}
