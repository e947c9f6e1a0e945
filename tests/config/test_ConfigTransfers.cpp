// Configuration transfers: exact frames against the simulated unit on a pty,
// and the slow or failing units on the in-memory line with a virtual clock.
#include "config/ConfigTransfers.h"
#include "link/Comm.h"
#include "link/UnitSession.h"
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
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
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
    // The marker is cleared before the first data byte and set after the last.
    want << hexBytes("320606") << hexBytes("b000058000") << hexBytes("b000058000") << hexBytes("310005bfff01ff");
    for (int off = 0; off < 56; off += 8)
        want << hexBytes("31000580").append(char(off)).append(char(8)).append(
                    reinterpret_cast<const char*>(record.data() + off), 8);
    want << hexBytes("310005bfff0155") << hexBytes("55");
    EXPECT_EQ(received(sim), want);
    for (int i = 4; i < 11; ++i)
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
    EXPECT_EQ(ui.confirmations, QStringList{"Configuration saved to the unit"});
}

// A unit that keeps its bytes over a block preparation and held a complete
// record: a save that breaks off part-way leaves no marker that calls the mix
// of new and old bytes complete.
TEST_F(SimTransfer, BrokenSaveOnAUnitThatDoesNotEraseLeavesNoMarker)
{
    const QByteArray old(56, '\x33');
    sim.setUnitMemory(ConfigAddress, old);
    sim.setUnitMemory(ConfigMarkerAddress, QByteArray(1, char(ConfigMarker)));
    qorsim::Faults f;
    f.keepOnPrepare = true;
    f.hangUpAfter = 5;  // prepare, poll, marker cleared, data at 0 and 8; then the cable goes
    sim.setFaults(f);
    ConfigRecord record = sampleRecord();
    ui.controls.show(record);
    EXPECT_FALSE(transfers.saveToUnit(record));
    EXPECT_EQ(sim.unitMemory(ConfigMarkerAddress, 1), QByteArray(1, '\xFF'));
    EXPECT_EQ(sim.unitMemory(ConfigAddress, 56),
              QByteArray(reinterpret_cast<const char*>(record.data()), 16) + old.mid(16));
    EXPECT_EQ(ui.boxes.back().text,
              "Connection to the QOR digital lost. Check the cable and the adapter.\nThe configuration was not saved.");
}

TEST_F(SimTransfer, DecliningSaveSendsNothingAndCollectsNothing)
{
    ui.answerYes = false;
    ConfigRecord record = ConfigRecord::defaults();
    ui.controls.meterMode = 1;
    const qor::JobResult result = transfers.saveToUnit(record);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.text.isEmpty());  // No is no failure to tell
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
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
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
    EXPECT_EQ(transfers.saveToUnit(record).ok, GetParam().ok);
    EXPECT_EQ(count(0xB0), std::min(GetParam().busyPolls + 1, 180));
    if (GetParam().ok) {
        EXPECT_EQ(count(0x31), 9);  // marker cleared, seven data frames, marker set
        EXPECT_EQ(ui.boxes.size(), 1);  // only the question
    } else {
        EXPECT_EQ(count(0x31), 0);
        EXPECT_EQ(count(0x55), 0);
        EXPECT_EQ(ui.boxes.back().text, "Error while Transmission\nThe configuration was not saved.");
        EXPECT_EQ(ui.boxes.back().caption, "QOR");
        EXPECT_TRUE(ui.confirmations.isEmpty());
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
    EXPECT_EQ(ui.boxes.back().text, "Error while Transmission\nThe configuration was not saved.");
}

// A refused data frame on a line that is still up: no marker (the record in
// the unit is not whole), but the closing command releases the unit's write
// state; the error says the configuration was not saved.
TEST_F(FakeTransfer, RefusedDataFrameSendsNoMarkerButCloses)
{
    for (int refused : {0, 16, 48}) {
        SCOPED_TRACE(refused);
        line->writes.clear();
        ui.boxes.clear();
        unit.refuseWriteAt = refused;
        const qor::JobResult result = transfers.saveToUnit(record);
        EXPECT_FALSE(result.ok);
        const auto payloads = line->payloads();
        QList<QByteArray> writes;
        for (const auto& p : payloads)
            if (uint8_t(p.at(0)) == 0x31)
                writes.append(p);
        // The marker cleared, the frames before the refused one, four tries of it.
        ASSERT_EQ(writes.size(), 1 + refused / 8 + 4);
        EXPECT_EQ(writes.front(), hexBytes("310005bfff01ff"));
        for (const auto& w : writes)
            EXPECT_NE(w, hexBytes("310005bfff0155"));
        EXPECT_EQ(payloads.back(), hexBytes("55"));
        EXPECT_EQ(ui.boxes.back().text, "Error while Transmission!\nThe configuration was not saved.");
        EXPECT_EQ(ui.boxes.back().caption, "QOR");
        EXPECT_EQ(result.text, ui.boxes.back().text);
        EXPECT_TRUE(ui.confirmations.isEmpty());
        EXPECT_FALSE(ui.progressVisible);
    }
}

// Cancel while the unit prepares its block: nothing written, the unit's
// write state released, the user told that nothing was saved.
TEST_F(FakeTransfer, CancelWhileWaitingForTheUnitWritesNothing)
{
    unit.busyPolls = 100000;
    int polls = 0;
    ui.cancel = [&] { return ++polls > 3; };
    const qor::JobResult result = transfers.saveToUnit(record);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "Save to Unit cancelled.\nThe configuration was not saved.");
    EXPECT_EQ(count(0xB0), 3);
    EXPECT_EQ(count(0x31), 0);
    EXPECT_EQ(count(0x55), 1);
    EXPECT_EQ(ui.boxes.back().text, "Save to Unit cancelled.\nThe configuration was not saved.");
    EXPECT_FALSE(ui.progressVisible);
    EXPECT_FALSE(ui.cancellable);
    EXPECT_TRUE(ui.confirmations.isEmpty());
}

TEST_F(FakeTransfer, ShortReplyCountsAsFailedRead)
{
    unit.answerSize = 8;
    ConfigRecord loaded = ConfigRecord::defaults();
    const qor::JobResult result = transfers.loadFromUnit(loaded);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, ui.boxes.back().text);
    EXPECT_EQ(count(0xB0), 3);
    EXPECT_EQ(loaded, ConfigRecord::defaults());
    EXPECT_EQ(ui.boxes.back().text, "Error while Transmission!\nNothing was loaded; the configuration shown is unchanged.");
    EXPECT_EQ(ui.boxes.back().caption, "QOR");

    ui.boxes.clear();
    EXPECT_FALSE(transfers.loadFromChipCard(loaded));
    ASSERT_EQ(ui.boxes.size(), 2);
    EXPECT_EQ(ui.boxes[0].caption, "KVN");
    EXPECT_EQ(ui.boxes[1].text, "Invalid ChipCard or ChipCard not present!");
    EXPECT_EQ(loaded, ConfigRecord::defaults());
}

// A load that breaks off part-way takes nothing over and shows nothing: the
// record and the controls (with edits not yet collected) stay as they were.
TEST_F(FakeTransfer, FailedLoadChangesNothing)
{
    unit.readsAnswered = 2;
    ConfigRecord loaded = ConfigRecord::defaults();
    ui.controls.meterMode = 1;  // an edit in the window
    EXPECT_FALSE(transfers.loadFromUnit(loaded));
    EXPECT_EQ(count(0xB0), 2 + 3);
    EXPECT_EQ(loaded, ConfigRecord::defaults());
    EXPECT_EQ(ui.controls.meterMode, 1);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, "Error while Transmission!\nNothing was loaded; the configuration shown is unchanged.");
    EXPECT_FALSE(ui.progressVisible);
}

// Every start on a line that went away sends nothing and says that the unit is
// not connected (once per start, not a flash of the progress window).
TEST_F(FakeTransfer, StartOnALostLineSaysTheUnitIsNotConnected)
{
    line->fallback.unplugged = true;
    comm.Send(QByteArray(1, '\x36'));
    ASSERT_TRUE(comm.lost());
    line->writes.clear();
    const QString text = "The QOR digital is not connected. Check the cable and the adapter, then try again.";
    ConfigRecord r = record;
    EXPECT_FALSE(transfers.saveToUnit(r));
    EXPECT_FALSE(transfers.loadFromUnit(r));
    EXPECT_FALSE(transfers.saveToChipCard(r));
    EXPECT_FALSE(transfers.loadFromChipCard(r));
    EXPECT_EQ(ui.boxes.size(), 4);
    for (const auto& b : ui.boxes)
        EXPECT_EQ(b.text, text);
    EXPECT_TRUE(line->writes.empty());
    EXPECT_TRUE(ui.progressTexts.isEmpty());
    EXPECT_EQ(r, record);
}
