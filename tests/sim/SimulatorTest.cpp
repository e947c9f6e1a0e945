// The simulator seen from the program's end of its pty.

#include "PtyPeer.h"
#include "sim/Simulator.h"

#include <QFile>
#include <QTemporaryDir>

#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

using qorsim::Frame;
using qorsim::Simulator;

namespace {

// The single byte the simulator sends to acknowledge a plain command; replies are compared whole
// against it, so any extra byte on the line fails a test.
const QByteArray Ack(1, char(0x06));
// The single byte sent to refuse a frame, whether it is malformed, unknown or refused by a fault.
const QByteArray Refuse(1, char(0x05));

// Each test gets a fresh temporary folder and a simulator started in it on port number 3, with a
// peer opened through the link the simulator makes; a test that stops or restarts the simulator
// must open a new peer.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        // The error text is filled only when start fails, so it is printed as the assertion's
        // message.
        ASSERT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
        // Opened through the link name, not the pty path, the way the program itself opens the
        // port.
        peer = std::make_unique<PtyPeer>(sim.devicePath());
        ASSERT_TRUE(peer->isOpen());
    }

    // Sends one request frame and returns the data field of the answer; bad framing or checksum is
    // reported with the payload in hex but does not stop the test, so the caller's own comparison
    // still runs.
    QByteArray data(const QByteArray& payload)
    {
        const Answer a = parseAnswer(peer->transact(payload));
        EXPECT_TRUE(a.valid && a.checksumOk) << describe(payload);
        return a.data;
    }

    // Hex with spaces, e.g. the payload 0xB0 0x00 prints as "b0 00".
    static std::string describe(const QByteArray& p) { return p.toHex(' ').toStdString(); }

    // Sends a frame the simulator will not answer and waits until it has
    // been taken in; nothing may then be on the line.
    void expectSilence(const QByteArray& payload)
    {
        // Silence cannot be waited for directly, so the receive counter tells when the frame has
        // been taken in.
        const int before = sim.framesReceived();
        peer->write(frame(payload));
        ASSERT_TRUE(waitFor([&] { return sim.framesReceived() > before; }));
        const auto t = sim.transcript();
        ASSERT_FALSE(t.empty());
        // Had the simulator answered, the last transcript entry would be its outgoing frame rather
        // than the incoming one.
        EXPECT_EQ(t.back().direction, Frame::In) << "answered " << describe(payload);
        EXPECT_TRUE(peer->pending().isEmpty());
    }

    QTemporaryDir dir;
    Simulator sim;
    std::unique_ptr<PtyPeer> peer;
};

TEST_F(SimTest, LinksThePortNameToThePty)
{
    // Port number 3 from SetUp becomes the name COM3 inside the folder.
    EXPECT_EQ(sim.devicePath(), dir.filePath("COM3"));
    EXPECT_EQ(QFile::symLinkTarget(sim.devicePath()), sim.ptyPath());
    // Stopping must take the link away as well as the pty.
    sim.stop();
    EXPECT_FALSE(QFile::exists(dir.filePath("COM3")));
}

TEST_F(SimTest, IdentifiesAsQorAndIgnoresTheStartGreeting)
{
    // The greeting travels unframed and must draw no reply, so the first thing read is the
    // Identify answer.
    peer->write("Start");
    // The exact frame the program sends for Identify.
    peer->write(bytes({0x04, 0xF0, 0x0A, 0x30, 0x08}));
    // Reads up to the first 0x03 byte; anything sent for the greeting would arrive first and show
    // up in the prefix.
    const Answer a = parseAnswer(peer->readUntil([](const QByteArray& g) { return g.contains(char(0x03)); }));
    ASSERT_TRUE(a.valid && a.checksumOk);
    EXPECT_TRUE(a.data.startsWith("QOR"));
    EXPECT_TRUE(a.prefix.isEmpty());
}

TEST_F(SimTest, AnswersTheSettingQueries)
{
    struct Case {
        const char* name;
        std::function<void(Simulator&)> set;
        int command;
        QByteArray expected;
    };
    // Cases run in order on one simulator and settings stick, so each default case must stay ahead
    // of the case that changes that setting.
    const Case cases[] = {
        {"default version", [](Simulator&) {}, 0xF1, bytes({0x02, 0x16})},
        {"version 2.0F", [](Simulator& s) { s.setVersion(0x02, 0x0F); }, 0xF1, bytes({0x02, 0x0F})},
        {"default permissions", [](Simulator&) {}, 0xF3, bytes({1, 0})},
        {"permissions 1,1", [](Simulator& s) { s.setPermissions(1, 1); }, 0xF3, bytes({1, 1})},
        {"default active preset", [](Simulator&) {}, 0xF4, bytes({0, 1})},
        {"card preset B", [](Simulator& s) { s.setActivePreset(1, 2); }, 0xF4, bytes({1, 2})},
        {"card present", [](Simulator&) {}, 0xB6, bytes({1})},
        {"card absent", [](Simulator& s) { s.setCardPresent(false); }, 0xB6, bytes({0})},
    };
    for (const Case& c : cases) {
        c.set(sim);
        EXPECT_EQ(data(bytes({c.command})), c.expected) << c.name;
    }
}

TEST_F(SimTest, MemoryWritesReadBackAndEscapeControlBytes)
{
    // Every value below 0x20 travels escaped both ways.
    QByteArray ten;
    // Values 0, 3, ... 27, all below 0x20, so every data byte is escaped on the way in and again
    // on the way out.
    for (int i = 0; i < 10; ++i)
        ten.append(char(i * 3));
    // The last address puts a 16-byte read exactly at the end of unit memory, so a read ending on
    // the last byte must be allowed.
    const uint32_t addresses[] = {qorsim::PresetRecordsAddress, qorsim::ConfigRecordAddress, 0x00041000,
                                  qorsim::UnitMemorySize - 16};
    for (uint32_t a : addresses) {
        // Big-endian split, e.g. 0x00041000 becomes 00 04 10 00.
        const QByteArray addr = bytes({int(a >> 24), int(a >> 16) & 0xFF, int(a >> 8) & 0xFF, int(a & 0xFF)});
        EXPECT_EQ(peer->transact(bytes({0x31}) + addr + bytes({10}) + ten), Ack);
        // A memory read always returns 16 bytes; the six after the written ten are still zero in a
        // fresh simulator.
        EXPECT_EQ(data(bytes({0xB0}) + addr), ten + QByteArray(6, '\0'));
        // Checks the stored bytes directly, so escapes must have been undone before storing.
        EXPECT_EQ(sim.unitMemory(a, 10), ten);
    }
}

TEST_F(SimTest, MarkerWritesLandOnTheirByte)
{
    // Each frame writes one byte; the checks below show these two addresses are the config and
    // firmware markers.
    EXPECT_EQ(peer->transact(bytes({0x31, 0x00, 0x05, 0xBF, 0xFF, 0x01, 0x55})), Ack);
    EXPECT_EQ(peer->transact(bytes({0x31, 0x00, 0x05, 0x03, 0x7F, 0x01, 0xAA})), Ack);
    EXPECT_EQ(sim.unitMemory(qorsim::ConfigMarkerAddress, 1), bytes({0x55}));
    EXPECT_EQ(sim.unitMemory(qorsim::FirmwareMarkerAddress, 1), bytes({0xAA}));
    // The byte after the marker stays zero, so a one-byte write touches nothing next to it.
    EXPECT_EQ(sim.unitMemory(qorsim::FirmwareMarkerAddress + 1, 1), bytes({0}));
}

TEST_F(SimTest, SeededMemoryIsServed)
{
    const QByteArray header = bytes({0x19, 0x01, 0x01, 0x20, 0x40, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    sim.setUnitMemory(qorsim::PresetHeaderAddress, header);
    // The whole seeded 16-byte header comes back only if this read address matches
    // PresetHeaderAddress.
    EXPECT_EQ(data(bytes({0xB0, 0x00, 0x05, 0xC0, 0x00})), header);
}

TEST_F(SimTest, PlainCommandsAreAcknowledgedAndMalformedOnesRefused)
{
    struct Case {
        const char* name;
        QByteArray payload;
        QByteArray answer;
    };
    // Cases run in order on one simulator: the PrepareBlock of block 7 comes before the refused
    // MemWrite into that block, which the final check relies on.
    const Case cases[] = {
        {"KeepAlive", bytes({0x36}), Ack},
        {"InputSet", bytes({0x50, 0x10, 0, 0, 0x01}), Ack},
        {"ActivationEnd", bytes({0x51}), Ack},
        {"WriteEnd", bytes({0x55}), Ack},
        {"ModulePlace", bytes({0x73, 0x01, 0xA0, 0x00, 0x01, 0x00}), Ack},
        {"ModuleParam", bytes({0x73, 0x02, 0x80, 0x68, 0x03, 0x00, 0x00, 0x00, 0x0A, 0x00}), Ack},
        {"PrepareBlock", bytes({0x32, 7, 7}), Ack},
        {"MemWrite of no bytes (ends a record of whole frames)", bytes({0x31, 0, 4, 0, 0x14, 0}), Ack},
        {"PrepareBlock with two block numbers", bytes({0x32, 6, 7}), Refuse},
        {"MemWrite count larger than data", bytes({0x31, 0, 5, 0xC0, 0, 4, 1, 2}), Refuse},
        {"MemWrite past the end of memory", bytes({0x31, 0, 6, 0, 0, 1, 1}), Refuse},
        {"MemRead past the end of memory", bytes({0xB0, 0, 5, 0xFF, 0xF8}), Refuse},
        {"module frame of unknown kind", bytes({0x73, 0x03, 0, 0, 0, 0}), Refuse},
        {"unknown plain command", bytes({0x40}), Refuse},
        {"unknown data request", bytes({0xC5}), Refuse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(peer->transact(c.payload), c.answer) << c.name;
    // Block 7 stands erased by its preparation; the refused write left it so.
    EXPECT_EQ(sim.unitMemory(0x05C000, 4), QByteArray(4, '\xFF')) << "a refused write changed memory";
}

// A block preparation erases its 16 KiB block to 0xFF, as flash does, and
// nothing beside it; a unit that does not erase keeps the bytes.
TEST_F(SimTest, PreparationErasesItsBlock)
{
    // 0x4002 bytes from 0x057FFF reach 0x05C000, one byte on each side of block 6 at
    // 0x058000..0x05BFFF, so an erase spilling over either edge shows.
    sim.setUnitMemory(0x057FFF, QByteArray(0x4002, '\x11'));
    // The two block numbers are first and last; equal numbers name one block.
    EXPECT_EQ(peer->transact(bytes({0x32, 6, 6})), Ack);
    EXPECT_EQ(sim.unitMemory(0x057FFF, 1), QByteArray(1, '\x11'));
    EXPECT_EQ(sim.unitMemory(0x058000, 0x4000), QByteArray(0x4000, '\xFF'));
    EXPECT_EQ(sim.unitMemory(0x05C000, 1), QByteArray(1, '\x11'));

    // With keepOnPrepare set the preparation is still acknowledged but leaves the freshly seeded
    // bytes in place.
    qorsim::Faults f;
    f.keepOnPrepare = true;
    sim.setFaults(f);
    sim.setUnitMemory(0x058000, QByteArray(4, '\x22'));
    EXPECT_EQ(peer->transact(bytes({0x32, 6, 6})), Ack);
    EXPECT_EQ(sim.unitMemory(0x058000, 4), QByteArray(4, '\x22'));
}

TEST_F(SimTest, TranscriptDecodesFramesInBothDirections)
{
    peer->transact(bytes({0x73, 0x02, 0x80, 0x68, 0x03, 0x00, 0x00, 0x00, 0x0A, 0x00}));
    const auto t = sim.transcript();
    // One incoming frame and its acknowledgement, nothing else logged.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].direction, Frame::In);
    EXPECT_EQ(t[0].text, "ModuleParam block=26 slot=3 word=0x00000A00");
    // The logged raw bytes must equal a fresh framing of the logged payload.
    EXPECT_EQ(t[0].raw, frame(t[0].payload));
    EXPECT_EQ(t[1].kind, Frame::Ack);
    // Only the direction, kind and hex part of the printable line are pinned here.
    EXPECT_TRUE(t[1].line().contains("out ack | 06"));
}

TEST_F(SimTest, BadFramesAreRefusedAndANewStartResynchronises)
{
    QByteArray bad = frame(bytes({0x36}));
    // Index 0 is the start byte, so this alters the first payload byte and leaves the checksum
    // stale.
    bad[1] = char(0x37);  // payload changed, checksum not
    peer->write(bad);
    // Reads whatever comes first, which must be exactly one refuse byte.
    EXPECT_EQ(peer->readUntil([](const QByteArray& g) { return !g.isEmpty(); }), Refuse);
    // A frame cut short by a new start byte is dropped in favour of the new one.
    peer->write(bytes({0x04, 0xB0, 0x00}));
    // Were the cut frame not dropped, the Identify frame would be swallowed into it and no
    // Identify answer would come.
    EXPECT_TRUE(parseAnswer(peer->transact(bytes({0xF0}))).data.startsWith("QOR"));
}

TEST_F(SimTest, SurvivesGarbageOnTheLine)
{
    // Random bytes, runaway frames without an end, dangling escapes: whatever
    // frames they happen to form may be refused, but the next good one is served.
    QByteArray junk;
    // A fixed seed and a linear congruential step give the same junk on every run; the top byte is
    // taken from each step.
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        junk.append(char(seed >> 24));
    }
    // A start byte with 500 bytes and no end, then a second start byte followed by a few more
    // bytes.
    junk += bytes({0x04}) + QByteArray(500, 'x') + bytes({0x04, 0x0A, 0x08});
    // A fresh start byte drops whatever half frame the junk left open.
    peer->write(junk + bytes({0x04}) + frame(bytes({0xF0})));
    // Refusals for the junk may still be on their way, so the test waits on the transcript until
    // an Identify was logged with an answer after it.
    ASSERT_TRUE(waitFor([&] {
        const auto t = sim.transcript();
        return t.size() >= 2 && t[t.size() - 2].text == "Identify" && t.back().kind == Frame::Answer;
    }));
    const QByteArray answer = sim.transcript().back().raw;
    // Refuse bytes for junk frames may come first, so reading stops only when the logged answer
    // has arrived at the end.
    const QByteArray wire = peer->readUntil([&](const QByteArray& got) { return got.endsWith(answer); });
    EXPECT_TRUE(wire.endsWith(answer));
    EXPECT_TRUE(parseAnswer(answer).data.startsWith("QOR"));
}

TEST_F(SimTest, CanBeStartedAgainAfterStop)
{
    // The old peer points at a pty that is gone after stop, so a new one is opened after the
    // restart.
    sim.stop();
    QString error;
    ASSERT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
    peer = std::make_unique<PtyPeer>(sim.devicePath());
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
}

TEST_F(SimTest, SecondStartIsRefusedAndServingGoesOn)
{
    QString error;
    // Port 4 would be a different link, yet any second start is refused while one runs.
    EXPECT_FALSE(sim.start(dir.path(), 4, &error));
    EXPECT_EQ(error, "simulator already running");
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
    // The refused start left the running link pointing at the live pty.
    EXPECT_EQ(QFile::symLinkTarget(sim.devicePath()), sim.ptyPath());
}

TEST_F(SimTest, BusyAfterPrepareBlockUntilTheConfiguredPolls)
{
    qorsim::Faults f;
    f.busyPolls = 2;
    sim.setFaults(f);
    // A memory read at 0x00050000 serves as the busy poll.
    const QByteArray poll = bytes({0xB0, 0x00, 0x05, 0x00, 0x00});
    // Before any preparation the poll is answered at once with its 16 bytes.
    EXPECT_EQ(data(poll).size(), 16) << "ready before any preparation";
    ASSERT_EQ(peer->transact(bytes({0x32, 7, 7})), Ack);
    expectSilence(poll);
    // The keep-alive between the two silent polls does not use up a busy poll.
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack) << "other commands are served while busy";
    expectSilence(poll);
    // After two silent polls the third is served in full.
    EXPECT_EQ(data(poll).size(), 16);
}

TEST_F(SimTest, SmartCardPresentServesItsMemory)
{
    // Sixteen bytes with trailing zeros, the length of one card read.
    const QByteArray name("ANNA SCHMIDT\0\0\0\0", 16);
    // Card write: two address bytes, count 16, then the data; the address must match
    // CardHolderAddress for the check below.
    EXPECT_EQ(peer->transact(bytes({0x37, 0x10, 0x10, 16}) + name), Ack);
    EXPECT_EQ(data(bytes({0xB7, 0x10, 0x10})), name);
    EXPECT_EQ(sim.cardMemory(qorsim::CardHolderAddress, 16), name);

    // The chip card's configuration image goes to 0x00F000 + offset.
    EXPECT_EQ(peer->transact(bytes({0x34, 2, 0x00, 0x08, 0x66, 0x99})), Ack);
    // The image write carries count, two offset bytes and data; offset 8 lands at
    // ChipCardImageAddress + 8.
    EXPECT_EQ(sim.unitMemory(qorsim::ChipCardImageAddress + 8, 2), bytes({0x66, 0x99}));
    // A unit memory read at 0x0000F000 shows the same two bytes at offsets 8 and 9.
    EXPECT_EQ(data(bytes({0xB0, 0x00, 0x00, 0xF0, 0x00})).mid(8, 2), bytes({0x66, 0x99}));
}

TEST_F(SimTest, SmartCardAbsentRefusesCardAccess)
{
    // Seeded directly, past the card commands that are about to be refused.
    sim.setUnitMemory(qorsim::ChipCardImageAddress, bytes({0x66, 0x99}));
    sim.setCardPresent(false);
    // Card read, card write and chip-card image write are each refused without a card.
    EXPECT_EQ(peer->transact(bytes({0xB7, 0x10, 0x00})), Refuse);
    EXPECT_EQ(peer->transact(bytes({0x37, 0x10, 0x00, 1, 0x42})), Refuse);
    EXPECT_EQ(peer->transact(bytes({0x34, 1, 0x00, 0x00, 0x42})), Refuse);
    // The seeded image bytes read back as zeros while no card is present.
    EXPECT_EQ(data(bytes({0xB0, 0x00, 0x00, 0xF0, 0x00})), QByteArray(16, '\0'));
    // The refused card write to 0x1000 left card memory at zero.
    EXPECT_EQ(sim.cardMemory(0x1000, 1), bytes({0}));
}

TEST_F(SimTest, RefuseFaultRefusesEverythingAndActsOnNothing)
{
    qorsim::Faults f;
    f.refuse = true;
    sim.setFaults(f);
    // Even Identify is refused.
    EXPECT_EQ(peer->transact(bytes({0xF0})), Refuse);
    EXPECT_EQ(peer->transact(bytes({0x31, 0, 5, 0xC0, 0, 1, 0x42})), Refuse);
    // The refused write into 0x05C000 never reached memory.
    EXPECT_EQ(sim.unitMemory(0x05C000, 1), bytes({0}));
}

TEST_F(SimTest, BadChecksumFaultCorruptsOnlyTheChecksum)
{
    qorsim::Faults f;
    f.badChecksum = true;
    sim.setFaults(f);
    const Answer a = parseAnswer(peer->transact(bytes({0xF1})));
    // Framing stays valid and the data is the default version; only the checksum fails.
    ASSERT_TRUE(a.valid);
    EXPECT_FALSE(a.checksumOk);
    EXPECT_EQ(a.data, bytes({0x02, 0x16}));
    // A bare acknowledgement carries no checksum, so it is unaffected.
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
}

TEST_F(SimTest, SilentFaultAnswersNothing)
{
    qorsim::Faults f;
    f.silent = true;
    sim.setFaults(f);
    // Neither a data request nor a plain command gets a reply.
    expectSilence(bytes({0xF0}));
    expectSilence(bytes({0x36}));
}

TEST_F(SimTest, SilentAfterFaultAnswersTheFirstFrames)
{
    qorsim::Faults f;
    // The first two frames are answered, every later one is not.
    f.silentAfter = 2;
    sim.setFaults(f);
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
    EXPECT_TRUE(parseAnswer(peer->transact(bytes({0xF0}))).valid);
    expectSilence(bytes({0x36}));
    expectSilence(bytes({0xF0}));
}

TEST_F(SimTest, SilentForFaultAnswersAgainAfterTheGap)
{
    qorsim::Faults f;
    // One frame answered, then two silent, then answers resume.
    f.silentAfter = 1;
    f.silentFor = 2;
    sim.setFaults(f);
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
    expectSilence(bytes({0x36}));
    expectSilence(bytes({0xF0}));
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
    EXPECT_TRUE(parseAnswer(peer->transact(bytes({0xF0}))).valid);
}

TEST_F(SimTest, NoiseComesBeforeAnswersAndNeverLooksLikeOne)
{
    qorsim::Faults f;
    f.noise = true;
    sim.setFaults(f);
    // Twenty rounds, since the noise need not be the same from one answer to the next.
    for (int i = 0; i < 20; ++i) {
        const Answer a = parseAnswer(peer->transact(bytes({0xF1})));
        ASSERT_TRUE(a.valid && a.checksumOk);
        EXPECT_EQ(a.data, bytes({0x02, 0x16}));
        EXPECT_FALSE(a.prefix.isEmpty());
        for (char c : a.prefix)
            EXPECT_FALSE(c == 0x02 || c == 0x03 || c == 0x05 || c == 0x06 || c == 0x0A) << int(c);
        // For a plain command the acknowledgement must be the only 0x05/0x06 byte.
        const QByteArray plain = peer->transact(bytes({0x36}));
        EXPECT_TRUE(plain.endsWith(char(0x06)));
        // Noise ahead of the acknowledgement may hold neither ack nor refuse bytes, or a reader
        // would take it for the reply.
        EXPECT_FALSE(plain.chopped(1).contains(char(0x06)) || plain.contains(char(0x05)));
    }
}

TEST_F(SimTest, KeepsServingAfterTheProgramClosesAndReopensThePort)
{
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
    // Closing the program's end must not stop the simulator from serving the next open.
    peer->close();
    peer = std::make_unique<PtyPeer>(sim.devicePath());
    ASSERT_TRUE(peer->isOpen());
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
}

TEST(SimImage, SavesAndLoadsUnitAndCardMemory)
{
    // No start is needed: images work on memory alone.
    QTemporaryDir dir;
    const QString path = dir.filePath("unit.img");
    Simulator a;
    a.setUnitMemory(qorsim::PresetHeaderAddress, "header");
    a.setCardMemory(qorsim::CardHolderAddress, "holder");
    ASSERT_TRUE(a.saveImage(path));
    // The image file is unit memory followed by card memory, with nothing else in it.
    EXPECT_EQ(QFile(path).size(), qint64(qorsim::UnitMemorySize + qorsim::CardMemorySize));

    Simulator b;
    ASSERT_TRUE(b.loadImage(path));
    EXPECT_EQ(b.unitMemory(qorsim::PresetHeaderAddress, 6), "header");
    EXPECT_EQ(b.cardMemory(qorsim::CardHolderAddress, 6), "holder");
}

TEST(SimImage, RejectsAFileOfTheWrongSizeAndKeepsMemory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("short.img");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, 'x'));
    f.close();
    Simulator sim;
    sim.setUnitMemory(0, "keep");
    QString error;
    // A 1000-byte file is refused on its size, and the message must carry the figure 393216.
    EXPECT_FALSE(sim.loadImage(path, &error));
    EXPECT_TRUE(error.contains("393216")) << error.toStdString();
    // A refused load leaves the earlier memory untouched.
    EXPECT_EQ(sim.unitMemory(0, 4), "keep");
    EXPECT_FALSE(sim.loadImage(dir.filePath("missing.img"), &error));
}

TEST(SimStart, RefusesToReplaceAFileThatIsNotALink)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("COM4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Simulator sim;
    QString error;
    // A regular file named COM4 stands where the link would go and must not be replaced.
    EXPECT_FALSE(sim.start(dir.path(), 4, &error));
    EXPECT_TRUE(error.contains("not a link")) << error.toStdString();
    // The failed start leaves the simulator free to start on another port.
    EXPECT_TRUE(sim.start(dir.path(), 5, &error)) << error.toStdString();
}

}  // namespace

namespace {

// Pulled cable and plug-in again: the open end sees the line go, the same link name
// then leads to a new pty on which the unit answers as before.
TEST_F(SimTest, UnplugAndPlugInAgainBehindTheSameLink)
{
    const QString firstPty = sim.ptyPath();
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
    // The line drops and the simulator plugs itself in again, as the two waits below show.
    sim.unplug(200);
    EXPECT_TRUE(waitFor([&] { return !sim.pluggedIn(); }));
    EXPECT_TRUE(waitFor([&] { return sim.pluggedIn(); }));
    // Plugging in again makes a new pty, so the link target changes and the old peer is useless.
    EXPECT_NE(sim.ptyPath(), firstPty);
    peer = std::make_unique<PtyPeer>(sim.devicePath());
    ASSERT_TRUE(peer->isOpen());
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);

    // The fault version: hang up at the frame after N, plug in again later, once.
    qorsim::Faults f;
    // Taking the current count makes the very next frame the one that hangs up.
    f.hangUpAfter = sim.framesReceived();
    f.replugAfterMs = 100;
    sim.setFaults(f);
    peer->write(frame(bytes({0x36})));
    EXPECT_TRUE(waitFor([&] { return !sim.pluggedIn(); }));
    EXPECT_TRUE(waitFor([&] { return sim.pluggedIn(); }));
    peer = std::make_unique<PtyPeer>(sim.devicePath());
    EXPECT_EQ(peer->transact(bytes({0x36})), Ack);
    // After firing once, the fault reads -1.
    EXPECT_EQ(sim.faults().hangUpAfter, -1);
}

// A hang-up without a plug-in later takes the link away with the line: a later
// program finds no device rather than a freed pty.
TEST_F(SimTest, HangUpForGoodRemovesTheLink)
{
    const QString link = sim.devicePath();
    ASSERT_TRUE(QFileInfo(link).isSymLink());
    qorsim::Faults f;
    // No replugAfterMs is set, so the line stays down.
    f.hangUpAfter = sim.framesReceived();
    sim.setFaults(f);
    peer->write(frame(bytes({0x36})));
    EXPECT_TRUE(waitFor([&] { return !sim.pluggedIn(); }));
    // The link may vanish after the line goes, hence a second wait.
    EXPECT_TRUE(waitFor([&] { return !QFileInfo(link).isSymLink(); }));
    // Unplugging when nothing is plugged in must not bring the link back.
    sim.unplug();  // nothing more to pull
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// A late answer to one command only: the others are answered at once, in order.
TEST_F(SimTest, AnswerDelayHoldsBackOneCommand)
{
    qorsim::Faults f;
    // Delays are keyed by command byte; only KeepAlive waits, 300 ms.
    f.answerDelayMs[0x36] = 300;
    sim.setFaults(f);
    peer->write(frame(bytes({0x36})));
    EXPECT_TRUE(waitFor([&] { return sim.framesReceived() >= 1; }));
    // Checked right after receipt, while the delayed acknowledgement is still held back.
    EXPECT_TRUE(peer->pending().isEmpty()) << "answered at once";
    EXPECT_EQ(peer->readUntil([](const QByteArray& b) { return !b.isEmpty(); }), Ack);
    // The next command, Identify, is answered normally.
    const Answer a = parseAnswer(peer->transact(bytes({0xF0})));
    EXPECT_EQ(a.data, QByteArray("QOR digital"));
}

} // namespace
