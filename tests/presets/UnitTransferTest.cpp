// Transfers and unit operations against the simulator: exact frames, round trips, faults.
#include "SimRig.h"

#include "link/Commands.h"
#include "presets/NameRanking.h"
#include "SilencingPort.h"

#include <QFile>

using namespace qor;

namespace {

QByteArray hexBytes(const char* h) { return QByteArray::fromHex(h); }

// Empty frames are skipped, so f[0] is never read on an empty array.
int count(const std::vector<QByteArray>& frames, uint8_t code)
{
    int n = 0;
    for (const auto& f : frames) n += !f.isEmpty() && uint8_t(f[0]) == code;
    return n;
}

} // namespace

TEST(UnitTransfers, LoadFromUnitReadsHeaderAreaThenCard)
{
    SimRig rig;
    const PresetMemory unit = asWritten(sampleUnitMemory());
    putOnUnit(rig.sim, unit);
    rig.sim.setActivePreset(0, 40);
    rig.memory.listOffset = 0;
    ASSERT_TRUE(rig.transfers.LoadFromUnit());
    EXPECT_TRUE(rig.ui.messages.empty()) << rig.ui.texts().join('|').toStdString();

    const auto in = rig.received();
    // 855 frames in all: one header read, 800 area reads, one B6, three card-header reads, 48
    // card-area reads and two F4.
    ASSERT_EQ(in.size(), 1u + 800 + 1 + 1 + 2 + 48 + 2);
    EXPECT_EQ(in[0], Cmd::memRead(0x0005C000));
    // Area reads step by 16 from 0x5C010, so the 800th read is at 0x5C010 + 16·799 = 0x5F200,
    // covering 12800 bytes.
    for (int i = 0; i < 800; ++i) ASSERT_EQ(in[1 + i], Cmd::memRead(0x0005C010 + 16 * i)) << i;
    EXPECT_EQ(in[801], hexBytes("B6"));
    EXPECT_EQ(in[802], Cmd::smartCardRead(0x1000));
    EXPECT_EQ(in[803], Cmd::smartCardRead(0x1010));
    EXPECT_EQ(in[804], Cmd::smartCardRead(0x1020));
    // 48 reads of 16 bytes cover the 768-byte card area, ending with the read at 0x1320.
    for (int i = 0; i < 48; ++i) ASSERT_EQ(in[805 + i], Cmd::smartCardRead(0x1030 + 16 * i)) << i;
    EXPECT_EQ(in[853], hexBytes("F4"));
    EXPECT_EQ(in[854], hexBytes("F4"));

    EXPECT_EQ(rig.memory.presets, unit.presets);
    EXPECT_EQ(rig.memory.internalHeader, unit.internalHeader);
    EXPECT_EQ(rig.memory.cardHeader, unit.cardHeader);
    EXPECT_EQ(rig.memory.holderName, unit.holderName);
    EXPECT_EQ(rig.memory.unitActivePreset, (std::array<uint8_t, 2>{0, 40}));
    // 23 is 40 − 17, the same scroll-down rule the scroll test shows for preset 30.
    EXPECT_EQ(rig.memory.listOffset, 23);
    EXPECT_EQ(rig.ui.hourglassDepth, 0);
    // Update 800 reports 12800 of 12800 at the end of the area reads; the last update resets the
    // bar to 0 of 100.
    EXPECT_EQ(rig.ui.waitbar.back(), std::make_pair(0, 100));
    EXPECT_EQ(rig.ui.waitbar[799], std::make_pair(12800, 12800));
}

TEST(UnitTransfers, LoadWithRunningTimerKeepsAliveAndActivates)
{
    SimRig rig;
    putOnUnit(rig.sim, asWritten(sampleUnitMemory()));
    rig.memory.currentPreset = 4;
    rig.gate.keepAlive.setOn(true);
    ASSERT_TRUE(rig.transfers.LoadFromUnit());
    const auto in = rig.received();
    // 12800 / 384 keep-alives during the area, 768 / 384 during the card, one in the activation.
    EXPECT_EQ(count(in, 0x36), 33 + 2 + 1);
    // One 0x51 frame, which expectedActivation shows as the last frame of an activation on newer
    // firmware.
    EXPECT_EQ(count(in, 0x51), 1);
    EXPECT_TRUE(rig.gate.keepAlive.running());
    EXPECT_EQ(rig.ui.moduleChainShown, 1);
}

TEST(UnitTransfers, LoadWithRunningTimerButNoCurrentPresetKeepsTheTimer)
{
    SimRig rig;
    putOnUnit(rig.sim, asWritten(sampleUnitMemory()));
    rig.gate.keepAlive.setOn(true);
    ASSERT_TRUE(rig.transfers.LoadFromUnit());
    EXPECT_EQ(count(rig.received(), 0x51), 0);
    EXPECT_EQ(rig.ui.moduleChainShown, 0);
    // Without a current preset, nothing is activated or redrawn, and currentPreset stays −1 while
    // the keep-alive keeps running.
    EXPECT_EQ(rig.memory.currentPreset, -1);
    EXPECT_TRUE(rig.gate.keepAlive.running());
}

// What the unit's data itself may be wrong in: each finding's messages; the load goes on.
TEST(UnitTransfers, LoadFromUnitFindingsInTheData)
{
    // cardTaken says whether presets[104] ended up equal to the unit's, meaning the card part was
    // loaded.
    const struct {
        const char* what;
        void (*mutate)(qorsim::Simulator&);
        QStringList messages;
        bool cardTaken;
    } cases[] = {
        {"no magic in the unit's header", [](qorsim::Simulator& s) { s.setUnitMemory(0x0005C000, QByteArray(4, 0)); },
         {"Invalid Preset Data."}, false},
        {"wrong area checksum, preset 70 broken",
         [](qorsim::Simulator& s) { s.setUnitMemory(0x0005C010 + DisplayToRecord(69) * 128 + 0x14, QByteArray(1, 3)); },
         {"Invalid QOR checksum.", "Preset 70 is invalid - set to default!"}, true},
        {"no error detection, preset 70 broken",
         [](qorsim::Simulator& s) {
             // With these four header bytes zeroed, the only message is the "no error detection"
             // one; the broken preset 70 is loaded without being reported.
             s.setUnitMemory(0x0005C00C, QByteArray(4, 0));
             // Display 69 is record 39, so the byte lands at 0x5C010 + 39·128 + 0x14, chain slot
             // 0. An id of 3 there fails the rule the "input not first" validate case shows.
             s.setUnitMemory(0x0005C010 + DisplayToRecord(69) * 128 + 0x14, QByteArray(1, 3));
         },
         {"QOR contains no error detection checkworks."}, true},
        {"card without magic", [](qorsim::Simulator& s) { s.setCardMemory(0x1000, QByteArray(4, 0)); },
         {"Invalid smartcard data."}, false},
        {"card checksum wrong, preset B broken",
         [](qorsim::Simulator& s) { s.setCardMemory(0x1030 + 256 + 0x14, QByteArray(1, 3)); },
         {"Invalid Smartcard checksum.", "Smartcard Preset B is invalid - set to default!"}, true},
        {"card without error detection", [](qorsim::Simulator& s) { s.setCardMemory(0x100C, QByteArray(4, 0)); },
         {"Smartcard contains no error detection checkworks."}, true},
    };
    for (const auto& c : cases) {
        SimRig rig;
        const PresetMemory unit = asWritten(sampleUnitMemory());
        putOnUnit(rig.sim, unit);
        c.mutate(rig.sim);
        rig.transfers.LoadFromUnit();
        EXPECT_EQ(rig.ui.texts(), c.messages) << c.what;
        // presets[104] is in the card part, so equality shows whether the card was loaded.
        EXPECT_EQ(rig.memory.presets[104] == unit.presets[104], c.cardTaken) << c.what;
        if (c.cardTaken) {
            // Card presets are not renamed: an invalid one is plainly the default.
            const bool bBroken = c.messages.size() == 2 && c.messages[1].contains("Preset B");
            // Card offset 256 is the third 128-byte card record, loaded into presets[102]; its
            // sample name is "Voice 898" (1000 − 102).
            EXPECT_EQ(rig.memory.presets[102].name(), bBroken ? "default" : "Voice 898") << c.what;
        }
    }
}

TEST(UnitTransfers, RoundTripUnitThroughQorFileBackToUnit)
{
    SimRig rig;
    const PresetMemory unit = asWritten(sampleUnitMemory());
    putOnUnit(rig.sim, unit);
    // 12816 bytes is the 16-byte header plus 100 records of 128 bytes.
    const QByteArray before = rig.sim.unitMemory(0x0005C000, 12816);
    ASSERT_TRUE(rig.transfers.LoadFromUnit());
    const QString file = rig.dir.filePath("unit.qor");
    ASSERT_TRUE(rig.transfers.SaveFile(file, PresetFileKind::AllPresets));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved .qor file is byte for byte the unit's header and area.
    EXPECT_EQ(f.readAll(), before);

    // The unit memory is zeroed and the image emptied, so matching bytes afterwards can only come
    // from the file and the save.
    rig.sim.setUnitMemory(0x0005C000, QByteArray(12816, 0));
    PresetMemory fresh;
    rig.memory = fresh;
    ASSERT_TRUE(rig.transfers.LoadFile(file, PresetFileKind::AllPresets));
    rig.memory.currentPreset = 0; // no activation after the save
    rig.sim.clearTranscript();
    ASSERT_TRUE(rig.transfers.SaveToUnit());
    EXPECT_TRUE(rig.ui.messages.empty()) << rig.ui.texts().join('|').toStdString();
    EXPECT_EQ(rig.sim.unitMemory(0x0005C000, 12816), before);

    // The frames: permissions, block 7, busy polls, 1300 record frames, the header in 10 + 6.
    std::vector<QByteArray> writes;
    for (const auto& p : rig.received())
        if (uint8_t(p[0]) == 0x31) writes.push_back(p);
    // 1302 = 1300 record frames plus two header frames; the permission and block frames use other
    // codes and are filtered out.
    ASSERT_EQ(writes.size(), 1302u);
    uint32_t at = 0x0005C010;
    for (int i = 0; i < 1300; ++i) {
        // Each 128-byte record goes out as twelve 10-byte frames and one 8-byte frame (12·10 + 8 =
        // 128), so every 13th frame (i % 13 == 12) is short.
        const int n = i % 13 == 12 ? 8 : 10;
        // Only the first six bytes are compared, the part ahead of the data.
        ASSERT_EQ(writes[i].left(6), Cmd::memWrite(at, QByteArray(n, 0)).left(6)) << i;
        ASSERT_EQ(writes[i].size(), 6 + n);
        at += static_cast<uint32_t>(n);
    }
    // The header frames come after all record frames.
    EXPECT_EQ(writes[1300].left(6), hexBytes("310005C0000A"));
    EXPECT_EQ(writes[1301].left(6), hexBytes("310005C00A06"));
    const auto in = rig.received();
    EXPECT_EQ(in[0], hexBytes("F3"));
    // This is the same block frame and poll that PrepareBlockWaitsUntilTheUnitAnswersAgain checks
    // directly.
    EXPECT_EQ(in[1], hexBytes("320707"));
    EXPECT_EQ(in[2], Cmd::memRead(0x00050000));
}

TEST(UnitTransfers, RoundTripCardThroughQsmFileBackToCard)
{
    SimRig rig;
    const PresetMemory unit = asWritten(sampleUnitMemory());
    putOnUnit(rig.sim, unit);
    // 816 bytes is the 16-byte header, the 32-byte holder name at 0x1010, and 6 × 128 area bytes
    // from 0x1030.
    const QByteArray before = rig.sim.cardMemory(0x1000, 816);
    ASSERT_TRUE(rig.transfers.LoadFromUnit());
    const QString file = rig.dir.filePath("card.qsm");
    ASSERT_TRUE(rig.transfers.SaveFile(file, PresetFileKind::CardPresets));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    rig.sim.setCardMemory(0x1000, QByteArray(816, 0));
    rig.memory = PresetMemory();
    ASSERT_TRUE(rig.transfers.LoadFile(file, PresetFileKind::CardPresets));
    rig.sim.clearTranscript();
    ASSERT_TRUE(rig.transfers.SaveToCard());
    EXPECT_TRUE(rig.ui.messages.empty()) << rig.ui.texts().join('|').toStdString();
    EXPECT_EQ(rig.sim.cardMemory(0x1000, 816), before);

    std::vector<QByteArray> writes;
    for (const auto& p : rig.received())
        if (uint8_t(p[0]) == 0x37) writes.push_back(p);
    // 52 writes: the header zeroed first, two holder-name frames, 48 area frames, and the real
    // header written last.
    ASSERT_EQ(writes.size(), 1u + 2 + 48 + 1);
    EXPECT_EQ(writes.front(), Cmd::smartCardWrite(0x1000, QByteArray(16, 0)));
    EXPECT_EQ(writes.back(), Cmd::smartCardWrite(0x1000, before.left(16)));
    // Writes 1 to 50 must walk upward from 0x1010 in steps of 16; only their two address bytes are
    // compared.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(writes[1 + i].mid(1, 2), Cmd::smartCardRead(0x1010 + 16 * i).mid(1, 2)) << i;
    // Nothing is ever written or read outside header, holder name and area.
    for (const auto& p : rig.received()) {
        if (uint8_t(p[0]) != 0x37 && uint8_t(p[0]) != 0xB7) continue;
        // The address is read big-endian from bytes 1 and 2, and every card read or write must
        // fall within [0x1000, 0x1330).
        const int address = (uint8_t(p[1]) << 8) | uint8_t(p[2]);
        EXPECT_GE(address, 0x1000);
        EXPECT_LT(address, 0x1030 + 768);
    }
}

TEST(UnitOperations, WriteUnitMemorySixteenBytesIsTenPlusSix)
{
    SimRig rig;
    const QByteArray data = hexBytes("000102030405060708090A0B0C0D0E0F");
    // A return of 0 means the write succeeded; the 16 bytes go out as 10 at 0x12340, then 6 at
    // 0x1234A.
    EXPECT_EQ(rig.ops.WriteUnitMemory(0x00012340, reinterpret_cast<const uint8_t*>(data.constData()), 16), 0);
    const auto in = rig.received();
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0], hexBytes("310001234" "00A00010203040506070809"));
    EXPECT_EQ(in[1], hexBytes("310001234A060A0B0C0D0E0F"));
    EXPECT_EQ(rig.sim.unitMemory(0x00012340, 16), data);
}

// The frames of an activation of `r`, built independently from the command table.
std::vector<QByteArray> expectedActivation(const PresetRecord& r, bool newFirmware)
{
    std::vector<QByteArray> out;
    // For example, block 26 at slot 3 gives place address 0x90000000 + (26<<18) + (3<<8) =
    // 0x90680300.
    auto param = [&](int block, int slot, uint32_t w) { out.push_back(Cmd::moduleParam(block, slot, w)); };
    auto place = [&](int block, int slot) { out.push_back(Cmd::modulePlace(0x90000000u + (block << 18) + (slot << 8))); };
    for (uint32_t v = 0x40000004; v <= 0x40000008; ++v) param(3, 0, v);
    for (int i = 0; i < 10; ++i) out.push_back(hexBytes("7301A0000100"));
    // Indexed by chain id: the block and the module word for ids that need a place frame. Ids 8,
    // 9, 10 and 15 are handled separately below.
    struct { int block; int word; } placed[16] = {};
    placed[2] = {26, 6}; placed[3] = {26, 7}; placed[4] = {31, 0}; placed[5] = {30, 9}; placed[6] = {28, 5};
    placed[7] = {27, 8}; placed[11] = {25, 1}; placed[12] = {25, 2}; placed[13] = {25, 3}; placed[14] = {25, 4};
    // Only slots 0–13 are walked. Ids 8, 9 and 15 send one parameter frame at a fixed block and
    // slot, and 10 sends the input word. Other ids from 2 to 14 send a place frame and a parameter
    // frame at their chain slot; 0 and 1 send nothing.
    for (int j = 0; j < 14; ++j) {
        const int id = r.chain(j);
        if (id == 8) param(32, 14, r.moduleWord(10));
        else if (id == 9) param(29, 15, r.moduleWord(11));
        else if (id == 15) param(20, 16, r.moduleWord(19));
        else if (id == 10) out.push_back(Cmd::inputSet(r.inputWord()));
        else if (id >= 2 && id <= 14) { place(placed[id].block, j); param(placed[id].block, j, r.moduleWord(placed[id].word)); }
    }
    out.push_back(hexBytes("36"));
    out.push_back(hexBytes("F1"));
    // Newer firmware ends with one 51 frame; older firmware instead repeats the five block-3
    // parameters without the 0x40000000 part.
    if (newFirmware) out.push_back(hexBytes("51"));
    else for (uint32_t v = 4; v <= 8; ++v) param(3, 0, v);
    return out;
}

TEST(UnitOperations, ActivatePresetFramesByFirmwareVersion)
{
    // In these cases, major 2 with minor 0x10 or above takes the newer ending and 0x0F the older
    // one.
    const struct { uint8_t major, minor; bool newFirmware; } versions[] = {{0x02, 0x16, true}, {0x02, 0x10, true}, {0x02, 0x0F, false}};
    for (const auto& v : versions) {
        SimRig rig;
        rig.sim.setVersion(v.major, v.minor);
        PresetRecord& r = rig.memory.presets[3];
        r.setChain(3, 1); // no module: nothing sent for this slot
        // An id of 0 sends nothing for slot 5 either.
        r.setChain(5, 0);
        r.setInputWord(0x10000005);
        rig.memory.currentPreset = 3;
        rig.ops.ActivatePreset();
        EXPECT_EQ(rig.received(), expectedActivation(r, v.newFirmware)) << int(v.minor);
        // The line's keep-alive is the program's to switch, not the activation's.
        EXPECT_FALSE(rig.gate.keepAlive.isOn());
    }
}

TEST(UnitOperations, DeesserInSlotThreeIsPlacedAndParameterised)
{
    SimRig rig;
    rig.memory.currentPreset = 0; // default chain: de-esser in slot 3
    rig.ops.ActivatePreset();
    const auto in = rig.received();
    // The de-esser's place and parameter frames are searched for anywhere in the stream, not at
    // fixed positions.
    EXPECT_NE(std::find(in.begin(), in.end(), hexBytes("7301906C0300")), in.end());
    EXPECT_NE(std::find(in.begin(), in.end(), hexBytes("7302806C030000320A00")), in.end());
}

TEST(UnitOperations, ClosedGateWritesNothing)
{
    SimRig rig;
    rig.gate.connected = false;
    rig.memory.currentPreset = 0;
    rig.ops.ActivatePreset();
    // With the gate disconnected, QueryCardPresent returns 0 and neither call sends a single
    // frame.
    EXPECT_EQ(rig.ops.QueryCardPresent(), 0);
    EXPECT_EQ(rig.sim.framesReceived(), 0);
}

// Failure paths: each fault of the unit, the message shown and what the image keeps.
struct FaultCase {
    // The permissions pair is set on the simulator. Messages are the expected box texts in order,
    // and an empty list means the job must succeed.
    const char* what;
    enum Op { Load, SaveUnit, SaveCard } op;
    qorsim::Faults faults;
    bool cardPresent;
    uint8_t permissions[2];
    std::vector<const char*> messages;
    bool internalTaken; // Load: the unit's internal presets replaced the image
    bool cardTaken;     // Load: the card part replaced the image
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, MessageAndImage)
{
    const FaultCase& c = GetParam();
    SimRig rig;
    rig.comm.Repeat = 0; // keeps a silent unit quick; retries are the callers' own
    const PresetMemory unit = asWritten(sampleUnitMemory());
    putOnUnit(rig.sim, unit);
    rig.sim.setCardPresent(c.cardPresent);
    rig.sim.setPermissions(c.permissions[0], c.permissions[1]);
    // These values are set before the snapshot, so a failed load can be shown to have kept them.
    rig.memory.currentPreset = 2;
    rig.memory.setHolderText("kept");
    const PresetMemory before = rig.memory;
    rig.sim.setFaults(c.faults);

    qor::JobResult result;
    switch (c.op) {
    case FaultCase::Load: result = rig.transfers.LoadFromUnit(); break;
    case FaultCase::SaveUnit: result = rig.transfers.SaveToUnit(); break;
    case FaultCase::SaveCard: result = rig.transfers.SaveToCard(); break;
    }
    QStringList expected;
    for (const char* m : c.messages) expected << QString::fromLatin1(m);
    EXPECT_EQ(rig.ui.texts(), expected);
    for (const auto& m : rig.ui.messages) EXPECT_EQ(m.caption, "QOR");
    // result.ok is true exactly when no message box was shown.
    EXPECT_EQ(result.ok, c.messages.empty());
    // A failed job's result says what its last error box said.
    QString lastError;
    for (const auto& m : rig.ui.messages)
        if (m.icon == qor::TransferUi::Icon::Error) lastError = m.text;
    EXPECT_EQ(result.text, result.ok ? QString() : lastError);
    EXPECT_EQ(rig.ui.hourglassDepth, 0);
    // A job, failed or not, ends with the waitbar back at step 0.
    EXPECT_EQ(rig.ui.waitbar.back().first, 0);
    if (c.op == FaultCase::Load) {
        // Records 0–99 are the internal part and 100–105 the card part, each checked against the
        // unit or the snapshot.
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(rig.memory.presets[i], c.internalTaken ? unit.presets[i] : before.presets[i]) << i;
        for (int i = 100; i < 106; ++i)
            ASSERT_EQ(rig.memory.presets[i], c.cardTaken ? unit.presets[i] : before.presets[i]) << i;
        // The holder name goes with the card part: replaced with it or kept with it.
        if (c.cardTaken) EXPECT_EQ(rig.memory.holderName, unit.holderName);
        else EXPECT_EQ(rig.memory.holderText(), "kept");
        // No load case changes the current preset.
        EXPECT_EQ(rig.memory.currentPreset, 2);
        // Whenever the image took something over, the list was redrawn from it.
        EXPECT_EQ(rig.ui.presetListShown > 0, c.internalTaken);
    }
}

constexpr const char* kReadQor = "Error reading from QOR.";
constexpr const char* kReadingQor = "Error Reading from QOR.";
constexpr const char* kWriteQor = "Error writing to QOR! Internal Presets may be damaged.";
constexpr const char* kWriteCard =
    "Error writing smartcard! \nSmartcard data may be invalid! \nCheck card and QOR connections and try again.";
constexpr const char* kNoCard = "Smartcard not present.\nPlease insert card and try again.";
constexpr const char* kComm = "QOR Communication Problem";

// silentAfter counts frames. For a load, 300 falls inside the 800 area reads, and 830 falls after
// frame 802 where card reads begin, so the internal part is taken and the card is not. In these
// cases saving to the unit is refused at permissions 0,0 and saving to the card at 1,1.
const FaultCase faultCases[] = {
    {"load, silent unit", FaultCase::Load, {.silent = true}, true, {1, 0}, {kReadQor}, false, false},
    {"load, refusal", FaultCase::Load, {.refuse = true}, true, {1, 0}, {kReadQor}, false, false},
    {"load, bad checksums", FaultCase::Load, {.badChecksum = true}, true, {1, 0}, {kReadQor}, false, false},
    {"load, silent mid-area", FaultCase::Load, {.silentAfter = 300}, true, {1, 0}, {kReadQor}, false, false},
    {"load, silent mid-card", FaultCase::Load, {.silentAfter = 830}, true, {1, 0},
     {"Error reading from smartcard."}, true, false},
    {"load, card absent", FaultCase::Load, {}, false, {1, 0}, {}, true, false},
    {"load, permissions 1,1", FaultCase::Load, {}, true, {1, 1}, {}, true, true},
    {"save unit, silent", FaultCase::SaveUnit, {.silent = true}, true, {1, 0}, {kReadingQor}, false, false},
    {"save unit, refusal", FaultCase::SaveUnit, {.refuse = true}, true, {1, 0}, {kReadingQor}, false, false},
    {"save unit, bad checksums", FaultCase::SaveUnit, {.badChecksum = true}, true, {1, 0}, {kReadingQor}, false, false},
    {"save unit, silent mid-area", FaultCase::SaveUnit, {.silentAfter = 500}, true, {1, 0}, {kWriteQor}, false, false},
    {"save unit, silent after the permissions", FaultCase::SaveUnit, {.silentAfter = 1}, true, {1, 0},
     {"Error while Transmission", kWriteQor}, false, false},
    {"save unit, not allowed", FaultCase::SaveUnit, {}, true, {0, 0},
     {"Save to QOR not allowed.\nPlease run QOR configuration to enable this feature."}, false, false},
    {"save unit, permissions 1,1", FaultCase::SaveUnit, {}, true, {1, 1}, {}, false, false},
    {"save card, silent", FaultCase::SaveCard, {.silent = true}, true, {1, 0}, {kComm, kNoCard}, false, false},
    {"save card, refusal", FaultCase::SaveCard, {.refuse = true}, true, {1, 0}, {kComm, kNoCard}, false, false},
    {"save card, card absent", FaultCase::SaveCard, {}, false, {1, 0}, {kNoCard}, false, false},
    {"save card, permissions 1,1", FaultCase::SaveCard, {}, true, {1, 1},
     {"Save to SmartCard not allowed.\nPlease run QOR configuration to enable this feature."}, false, false},
};
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(faultCases));

// A unit going silent in the middle of a card write costs 4 x 10 x 4 answer windows before
// the write is given up; the line here goes dead with the port's clock jumping instead.
TEST(UnitTransfers, SaveToCardBrokenOffReportsAndLeavesNoValidHeader)
{
    SimRig rig;
    const PresetMemory unit = asWritten(sampleUnitMemory());
    putOnUnit(rig.sim, unit);
    // 1 + 3 + 2·20 = 44 writes reach the simulator; the port drops the 45th and every later frame.
    rig.comm.setPort(std::make_unique<SilencingPort>(makeSerialPort(), 1 + 3 + 2 * 20));
    rig.comm.Open();
    rig.gate.keepAlive.setOn(true);
    EXPECT_FALSE(rig.transfers.SaveToCard());
    EXPECT_EQ(rig.ui.texts(), QStringList{kWriteCard});
    // The card header reads all zero: the zeroing first write got through, but the final header
    // write never did.
    EXPECT_EQ(rig.sim.cardMemory(0x1000, 16), QByteArray(16, 0));
    EXPECT_EQ(rig.ui.waitbar.back().first, 0);
    // Failure leaves the keep-alive timer running.
    EXPECT_TRUE(rig.gate.keepAlive.running());
}

TEST(UnitTransfers, SaveToUnitTakesOnlyAValidActivePreset)
{
    // In these cases, area 0 number 51 gives record 1 and area 1 number 2 gives record 102. The
    // other pairs are rejected and leave currentPreset at −1.
    const struct { uint8_t area, number; int expected; } cases[] = {
        {0, 51, 1}, {1, 2, 102}, {0, 0, -1}, {0, 101, -1}, {1, 4, -1}, {2, 1, -1}};
    for (const auto& c : cases) {
        SimRig rig;
        rig.sim.setActivePreset(c.area, c.number);
        rig.memory.listOffset = 7;
        ASSERT_TRUE(rig.transfers.SaveToUnit());
        EXPECT_EQ(rig.memory.currentPreset, c.expected) << int(c.area) << "/" << int(c.number);
        if (c.expected < 0) {
            // A rejected active preset leaves the list offset where it was.
            EXPECT_EQ(rig.memory.listOffset, 7);
        }
    }
}

TEST(UnitOperations, PrepareBlockWaitsUntilTheUnitAnswersAgain)
{
    SimRig rig;
    rig.sim.setFaults({.busyPolls = 2});
    EXPECT_EQ(rig.ops.PrepareBlockAndWait(7), 0);
    const auto in = rig.received();
    // Two busy answers mean three polls after the block frame: two answered busy, and the third
    // answered normally.
    ASSERT_EQ(in.size(), 4u);
    EXPECT_EQ(in[0], hexBytes("320707"));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(in[i], Cmd::memRead(0x00050000)) << i;
    EXPECT_TRUE(rig.ui.messages.empty());
}
