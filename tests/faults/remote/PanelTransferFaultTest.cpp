// The remote panel's transfers against every fault the simulator plays, on a real pty:
// what the user is told, what the program's image and the unit hold afterwards.
// Each row is compared with a clean run of the same transfer on a fresh simulator.
#include "../../presets/SimRig.h"
#include "FolderSnapshot.h"
#include "UnitEndState.h"

#include <QFileInfo>

#include "link/Commands.h"
#include "link/LinkLost.h"
#include "link/Reconnect.h"

#include <QElapsedTimer>
#include <QThread>

using namespace qor;

namespace {

enum class Op { Load, SaveUnit, SaveCard, Activate, KeepAlive, LoadDisk };
// SilentSpell: silent through one read's tries, then answering again.
// AnswerDelay: one command of the operation answered 400 ms late (still inside its answer
// window). UnplugReplug: the line hangs up mid-way and a new one appears behind the same
// name 200 ms later; the operation ends at the hang-up, the next command after a reconnect works.
enum class Fault { Silent, Refuse, BadChecksum, Noise, SilentMid, SilentSpell, BusyPolls, HangUpMid, CardAbsent,
                   AnswerDelay, UnplugReplug };
// Where a mid-transfer fault starts: half the clean run's frames, half-way through the
// smart card's preset area (the card part of a load), at the card header read, or at the
// write of the unit's area header (the last step of a save).
enum class Where { Half, MidCardArea, CardHeaderRead, UnitHeaderWrite };
// The program's image afterwards: as before, as after a clean run, or the internal presets
// of the clean run with the card part (presets and holder name) kept.
enum class Image { Unchanged, AsClean, InternalOnly };
// The unit afterwards: untouched, as after a clean run, or a write broken off part-way
// (new data up to a point, old data after it) with the area's header still the old one
// (internal presets) or invalidated (smart card).

struct Row {
    const char* name;
    Op op;
    Fault fault;
    Where where;
    bool ok;
    std::vector<const char*> messages;
    Image image;
    Unit unit;
    bool timerRuns; // the line's keep-alive goes on afterwards: whatever failed, unless the line is gone
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

constexpr const char* kReadQor = "Error reading from QOR.";
constexpr const char* kReadingQor = "Error Reading from QOR.";
constexpr const char* kReadCard = "Error reading from smartcard.";
constexpr const char* kInvalidCard = "Invalid smartcard data.";
constexpr const char* kWriteQor = "Error writing to QOR! Internal Presets may be damaged.";
constexpr const char* kWriteCard =
    "Error writing smartcard! \nSmartcard data may be invalid! \nCheck card and QOR connections and try again.";
constexpr const char* kNoCard = "Smartcard not present.\nPlease insert card and try again.";
constexpr const char* kComm = "QOR Communication Problem";
constexpr const char* kLost = "Connection to the QOR digital lost. Check the cable and the adapter.";

// The command whose answer an AnswerDelay row holds back.
uint8_t delayedCommand(Op op)
{
    switch (op) {
    case Op::Load: return Cmd::GetActivePreset;
    case Op::SaveUnit:
    case Op::SaveCard: return Cmd::GetPermissions;
    case Op::Activate:
    case Op::LoadDisk: return Cmd::GetVersion;
    case Op::KeepAlive: return Cmd::KeepAlive;
    }
    return 0;
}

// What the panel holds before the transfer: presets that differ from the unit's in every
// record, a holder name of its own, preset 3 selected and the keep-alive running.
PresetMemory panelImage()
{
    PresetMemory m;
    for (int i = 0; i < ImageRecords; ++i) {
        m.presets[i].setName("Talk " + std::to_string(i));
        m.presets[i].setModuleWord(7, 0x10000500u + static_cast<uint32_t>(i));
    }
    m.setHolderText("Evening show");
    UpdateChecksums(m);
    m.currentPreset = 4;
    return m;
}

struct Outcome {
    bool ok = false;
    QStringList messages;
    PresetMemory image;
    UnitMemory unit;
    bool timerRuns = false;
    std::vector<qorsim::Frame> transcript;
};


// A preset file for the load from disk, whose presets differ from the panel's and the unit's.
QByteArray diskFile()
{
    PresetMemory m;
    for (int i = 0; i < InternalPresets; ++i) m.presets[i].setName("Disk " + std::to_string(i));
    return encodeAllPresets(asWritten(m));
}

void prepare(SimRig& rig)
{
    QFile f(rig.dir.filePath("disk.qor"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(diskFile());
    f.close();
    putOnUnit(rig.sim, asWritten(sampleUnitMemory()));
    rig.memory = panelImage();
    rig.gate.keepAlive.setOn(true);
}

bool run(SimRig& rig, Op op)
{
    switch (op) {
    case Op::Load: return rig.transfers.LoadFromUnit().ok;
    case Op::SaveUnit: return rig.transfers.SaveToUnit().ok;
    case Op::SaveCard: return rig.transfers.SaveToCard().ok;
    case Op::Activate: return rig.ops.ActivatePreset() == 0;
    case Op::KeepAlive: rig.ops.Timer1Timer(); return true;
    case Op::LoadDisk:
        // A preset is selected, so the loaded file's preset goes to the unit at once.
        rig.ui.fileChoices.push_back({rig.dir.filePath("disk.qor"), 1});
        return rig.transfers.LoadFromDisk().ok;
    }
    return false;
}

Outcome capture(SimRig& rig, bool ok)
{
    Outcome o;
    o.ok = ok;
    o.messages = rig.ui.texts();
    o.image = rig.memory;
    o.unit = readUnitMemory(rig.sim);
    o.timerRuns = rig.gate.keepAlive.running();
    o.transcript = rig.sim.transcript();
    return o;
}

Outcome cleanRun(Op op)
{
    SimRig rig;
    prepare(rig);
    rig.sim.clearTranscript();
    const bool ok = run(rig, op);
    return capture(rig, ok);
}

// Frames the program sent before the fault starts.
int faultPoint(const Outcome& clean, Where where)
{
    std::vector<QByteArray> in;
    for (const auto& f : clean.transcript)
        if (f.direction == qorsim::Frame::In) in.push_back(f.payload);
    if (where == Where::Half) return int(in.size()) / 2;
    const auto find = [&](const QByteArray& payloadStart) {
        const auto at = std::find_if(in.begin(), in.end(), [&](const QByteArray& p) { return p.startsWith(payloadStart); });
        EXPECT_NE(at, in.end());
        return int(at - in.begin());
    };
    switch (where) {
    case Where::Half: break;
    case Where::MidCardArea: return find(Cmd::smartCardRead(Cmd::CardPresetsAddress)) + 24;
    case Where::CardHeaderRead: return find(Cmd::smartCardRead(Cmd::CardHeaderAddress));
    case Where::UnitHeaderWrite: return find(Cmd::memWrite(Cmd::PresetAreaHeaderAddress, QByteArray(10, 0)).left(5));
    }
    return 0;
}

void expectSameImage(const PresetMemory& a, const PresetMemory& b, int from, int to)
{
    for (int i = from; i < to; ++i) ASSERT_EQ(a.presets[i], b.presets[i]) << "record " << i;
}

class PanelTransferFaults : public ::testing::TestWithParam<Row> {};

TEST_P(PanelTransferFaults, MessageImageAndUnit)
{
    const Row& row = GetParam();
    const Outcome clean = cleanRun(row.op);
    ASSERT_TRUE(clean.ok);
    ASSERT_TRUE(clean.messages.isEmpty()) << clean.messages.join('|').toStdString();

    SimRig rig;
    prepare(rig);
    const PresetMemory before = rig.memory;
    const UnitMemory unitBefore = readUnitMemory(rig.sim);
    const FolderSnapshot files = snapshotFolder(rig.dir.path());

    qorsim::Faults faults;
    const int base = rig.sim.framesReceived();
    switch (row.fault) {
    case Fault::Silent: faults.silent = true; break;
    case Fault::Refuse: faults.refuse = true; break;
    case Fault::BadChecksum: faults.badChecksum = true; break;
    case Fault::Noise: faults.noise = true; break;
    case Fault::SilentMid: faults.silentAfter = base + faultPoint(clean, row.where); break;
    case Fault::SilentSpell:
        faults.silentAfter = base + faultPoint(clean, row.where);
        faults.silentFor = Cmd::SmartCardReadTries; // a data request goes out once a try
        break;
    case Fault::BusyPolls: faults.busyPolls = 3; break;
    case Fault::HangUpMid: faults.hangUpAfter = base + faultPoint(clean, row.where); break;
    case Fault::CardAbsent: rig.sim.setCardPresent(false); break;
    case Fault::AnswerDelay: faults.answerDelayMs[delayedCommand(row.op)] = 400; break;
    case Fault::UnplugReplug:
        faults.hangUpAfter = base + faultPoint(clean, row.where);
        faults.replugAfterMs = 200;
        break;
    }
    rig.sim.setFaults(faults);
    rig.sim.clearTranscript();
    QElapsedTimer clock;
    clock.start();
    const bool ok = run(rig, row.op);
    if (row.fault == Fault::HangUpMid || row.fault == Fault::UnplugReplug) {
        // Nothing is retried on a line that is gone: the operation ends at once.
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_TRUE(rig.comm.lost());
    }

    // 1. Outcome and the exact messages, all with the caption "QOR".
    QStringList expected;
    for (const char* m : row.messages) expected << QString::fromLatin1(m);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(rig.ui.texts(), expected);
    for (const auto& m : rig.ui.messages) EXPECT_EQ(m.caption, "QOR");
    EXPECT_EQ(rig.ui.hourglassDepth, 0);
    if (!rig.ui.waitbar.empty()) {
        EXPECT_EQ(rig.ui.waitbar.back().first, 0) << "wait bar left filled";
    }
    EXPECT_EQ(rig.gate.keepAlive.running(), row.timerRuns);

    // 2. The program's image.
    const PresetMemory& now = rig.memory;
    switch (row.image) {
    case Image::Unchanged:
        expectSameImage(now, before, 0, ImageRecords);
        EXPECT_EQ(now.internalHeader, before.internalHeader);
        EXPECT_EQ(now.cardHeader, before.cardHeader);
        EXPECT_EQ(now.holderName, before.holderName);
        break;
    case Image::AsClean:
        expectSameImage(now, clean.image, 0, ImageRecords);
        EXPECT_EQ(now.internalHeader, clean.image.internalHeader);
        EXPECT_EQ(now.cardHeader, clean.image.cardHeader);
        EXPECT_EQ(now.holderName, clean.image.holderName);
        EXPECT_EQ(now.unitActivePreset, clean.image.unitActivePreset);
        EXPECT_EQ(now.listOffset, clean.image.listOffset);
        break;
    case Image::InternalOnly:
        expectSameImage(now, clean.image, 0, InternalPresets);
        expectSameImage(now, before, CardFirstRecord, ImageRecords);
        EXPECT_EQ(now.internalHeader, clean.image.internalHeader);
        EXPECT_EQ(now.cardHeader, before.cardHeader);
        EXPECT_EQ(now.holderName, before.holderName);
        EXPECT_GT(rig.ui.presetListShown, 0) << "list still shows the presets from before the load";
        break;
    }
    EXPECT_EQ(now.currentPreset, before.currentPreset);

    // 3. The unit.
    expectUnitEnd(row.unit, unitBefore, clean.unit, readUnitMemory(rig.sim));

    // No file appears or changes on the way. A line hung up takes the simulator's port
    // link with it until it is plugged in again.
    FolderSnapshot filesWanted = files;
    if (!rig.sim.pluggedIn())
        filesWanted.erase(QFileInfo(rig.sim.devicePath()).fileName());
    EXPECT_EQ(snapshotFolder(rig.dir.path()), filesWanted);

    if (row.fault == Fault::UnplugReplug) {
        // Plugged in again: the same name answers, the next command goes through.
        for (int i = 0; i < 100 && !rig.sim.pluggedIn(); ++i) QThread::msleep(20);
        ASSERT_TRUE(rig.sim.pluggedIn());
        rig.token.release();  // the probe is the reconnect's own background transaction
        Reconnect reconnect(rig.comm);
        reconnect.start();
        ASSERT_TRUE(reconnect.probe());
        rig.token = SessionToken::join(rig.comm);
        EXPECT_FALSE(rig.comm.lost());
        EXPECT_EQ(SendUntil(rig.gate, Cmd::single(Cmd::GetVersion), Cmd::GetVersionTries, TComm::Answered), 0);
    }
}

constexpr Where H = Where::Half;

// clang-format off
const Row rows[] = {
    // LoadFromUnit, with preset 5 selected (so a load that runs to its end activates it again).
    {"Load_Silent", Op::Load, Fault::Silent, H, false, {kReadQor}, Image::Unchanged, Unit::Untouched, true},
    {"Load_Refuse", Op::Load, Fault::Refuse, H, false, {kReadQor}, Image::Unchanged, Unit::Untouched, true},
    {"Load_BadChecksum", Op::Load, Fault::BadChecksum, H, false, {kReadQor}, Image::Unchanged, Unit::Untouched, true},
    {"Load_Noise", Op::Load, Fault::Noise, H, true, {}, Image::AsClean, Unit::AsClean, true},
    {"Load_SilentMidArea", Op::Load, Fault::SilentMid, H, false, {kReadQor}, Image::Unchanged, Unit::Untouched, true},
    {"Load_SlowReadiness", Op::Load, Fault::BusyPolls, H, true, {}, Image::AsClean, Unit::AsClean, true},
    {"Load_HangUpMidArea", Op::Load, Fault::HangUpMid, H, false, {kLost}, Image::Unchanged, Unit::Untouched, false},
    {"Load_UnplugReplug", Op::Load, Fault::UnplugReplug, H, false, {kLost}, Image::Unchanged, Unit::Untouched, false},
    {"Load_AnswerDelay", Op::Load, Fault::AnswerDelay, H, true, {}, Image::AsClean, Unit::AsClean, true},
    {"Load_CardAbsent", Op::Load, Fault::CardAbsent, H, true, {}, Image::InternalOnly, Unit::Untouched, true},
    // The card part of the load.
    {"LoadCard_SilentMidArea", Op::Load, Fault::SilentMid, Where::MidCardArea, false, {kReadCard},
     Image::InternalOnly, Unit::Untouched, true},
    {"LoadCard_HangUpMidArea", Op::Load, Fault::HangUpMid, Where::MidCardArea, false, {kLost},
     Image::InternalOnly, Unit::Untouched, false},
    // An unread card header counts as a card without valid data; the load still asks for the
    // active preset and activates the selected one again.
    {"LoadCard_SilentAtCardHeader", Op::Load, Fault::SilentSpell, Where::CardHeaderRead, false,
     {kReadQor, kInvalidCard}, Image::InternalOnly, Unit::Untouched, true},

    // SaveToUnit.
    {"SaveUnit_Silent", Op::SaveUnit, Fault::Silent, H, false, {kReadingQor}, Image::Unchanged, Unit::Untouched, true},
    {"SaveUnit_Refuse", Op::SaveUnit, Fault::Refuse, H, false, {kReadingQor}, Image::Unchanged, Unit::Untouched, true},
    {"SaveUnit_BadChecksum", Op::SaveUnit, Fault::BadChecksum, H, false, {kReadingQor}, Image::Unchanged,
     Unit::Untouched, true},
    {"SaveUnit_Noise", Op::SaveUnit, Fault::Noise, H, true, {}, Image::AsClean, Unit::AsClean, true},
    {"SaveUnit_SilentMidArea", Op::SaveUnit, Fault::SilentMid, H, false, {kWriteQor}, Image::AsClean,
     Unit::AreaBrokenOff, true},
    {"SaveUnit_SlowReadiness", Op::SaveUnit, Fault::BusyPolls, H, true, {}, Image::AsClean, Unit::AsClean, true},
    {"SaveUnit_HangUpMidArea", Op::SaveUnit, Fault::HangUpMid, H, false, {kLost}, Image::AsClean,
     Unit::AreaBrokenOff, false},
    {"SaveUnit_UnplugReplug", Op::SaveUnit, Fault::UnplugReplug, H, false, {kLost}, Image::AsClean,
     Unit::AreaBrokenOff, false},
    {"SaveUnit_AnswerDelay", Op::SaveUnit, Fault::AnswerDelay, H, true, {}, Image::AsClean, Unit::AsClean, true},
    {"SaveUnit_SilentAtHeader", Op::SaveUnit, Fault::SilentMid, Where::UnitHeaderWrite, false, {kWriteQor},
     Image::AsClean, Unit::HeaderNotWritten, true},

    // SaveToCard.
    {"SaveCard_Silent", Op::SaveCard, Fault::Silent, H, false, {kComm, kNoCard}, Image::Unchanged, Unit::Untouched, true},
    {"SaveCard_Refuse", Op::SaveCard, Fault::Refuse, H, false, {kComm, kNoCard}, Image::Unchanged, Unit::Untouched, true},
    {"SaveCard_BadChecksum", Op::SaveCard, Fault::BadChecksum, H, false, {kComm, kNoCard}, Image::Unchanged,
     Unit::Untouched, true},
    {"SaveCard_Noise", Op::SaveCard, Fault::Noise, H, true, {}, Image::AsClean, Unit::AsClean, true},
    {"SaveCard_SlowReadiness", Op::SaveCard, Fault::BusyPolls, H, true, {}, Image::AsClean, Unit::AsClean, true},
    {"SaveCard_AnswerDelay", Op::SaveCard, Fault::AnswerDelay, H, true, {}, Image::AsClean, Unit::AsClean, true},
    {"SaveCard_HangUpMidArea", Op::SaveCard, Fault::HangUpMid, H, false, {kLost}, Image::AsClean,
     Unit::CardBrokenOff, false},
    {"SaveCard_CardAbsent", Op::SaveCard, Fault::CardAbsent, H, false, {kNoCard}, Image::Unchanged, Unit::Untouched,
     true},

    // Activation of the selected preset: refusals and bad data answers are not looked at; a
    // frame left unanswered through all its tries ends it with a message.
    {"Activate_Refuse", Op::Activate, Fault::Refuse, H, true, {}, Image::Unchanged, Unit::Untouched, true},
    {"Activate_BadChecksum", Op::Activate, Fault::BadChecksum, H, true, {}, Image::Unchanged, Unit::Untouched, true},
    {"Activate_Noise", Op::Activate, Fault::Noise, H, true, {}, Image::Unchanged, Unit::Untouched, true},
    {"Activate_SlowReadiness", Op::Activate, Fault::BusyPolls, H, true, {}, Image::Unchanged, Unit::Untouched, true},
    {"Activate_Silent", Op::Activate, Fault::Silent, H, false, {kComm}, Image::Unchanged, Unit::Untouched, true},
    {"Activate_SilentMidway", Op::Activate, Fault::SilentMid, H, false, {kComm}, Image::Unchanged, Unit::Untouched,
     true},
    {"Activate_HangUpMidway", Op::Activate, Fault::HangUpMid, H, false, {kLost}, Image::Unchanged, Unit::Untouched,
     false},
    {"Activate_UnplugReplug", Op::Activate, Fault::UnplugReplug, H, false, {kLost}, Image::Unchanged,
     Unit::Untouched, false},
    {"Activate_AnswerDelay", Op::Activate, Fault::AnswerDelay, H, true, {}, Image::Unchanged, Unit::Untouched, true},

    // Load from disk with a preset selected: the file is taken, its activation is sent and forgotten.
    {"LoadDisk_Refuse", Op::LoadDisk, Fault::Refuse, H, true, {}, Image::AsClean, Unit::Untouched, true},
    {"LoadDisk_BadChecksum", Op::LoadDisk, Fault::BadChecksum, H, true, {}, Image::AsClean, Unit::Untouched, true},
    {"LoadDisk_Noise", Op::LoadDisk, Fault::Noise, H, true, {}, Image::AsClean, Unit::Untouched, true},
    {"LoadDisk_SlowReadiness", Op::LoadDisk, Fault::BusyPolls, H, true, {}, Image::AsClean, Unit::Untouched, true},
    {"LoadDisk_Silent", Op::LoadDisk, Fault::Silent, H, true, {kComm}, Image::AsClean, Unit::Untouched, true},

    // Keep-alive tick: one frame, outcome not looked at.
    {"KeepAlive_Silent", Op::KeepAlive, Fault::Silent, H, true, {}, Image::Unchanged, Unit::Untouched, true},
    {"KeepAlive_Refuse", Op::KeepAlive, Fault::Refuse, H, true, {}, Image::Unchanged, Unit::Untouched, true},
    {"KeepAlive_BadChecksum", Op::KeepAlive, Fault::BadChecksum, H, true, {}, Image::Unchanged, Unit::Untouched, true},
    {"KeepAlive_Noise", Op::KeepAlive, Fault::Noise, H, true, {}, Image::Unchanged, Unit::Untouched, true},
    {"KeepAlive_SlowReadiness", Op::KeepAlive, Fault::BusyPolls, H, true, {}, Image::Unchanged, Unit::Untouched, true},
    {"KeepAlive_HangUp", Op::KeepAlive, Fault::HangUpMid, H, true, {}, Image::Unchanged, Unit::Untouched, false},
    {"KeepAlive_UnplugReplug", Op::KeepAlive, Fault::UnplugReplug, H, true, {}, Image::Unchanged, Unit::Untouched,
     false},
    {"KeepAlive_AnswerDelay", Op::KeepAlive, Fault::AnswerDelay, H, true, {}, Image::Unchanged, Unit::Untouched, true},
};

// A dead line costs these rows their whole retry chains (see the CMake file).
const Row slowRows[] = {
    {"SaveCard_SilentMidArea", Op::SaveCard, Fault::SilentMid, H, false, {kWriteCard}, Image::AsClean,
     Unit::CardBrokenOff, true},

};
// clang-format on

std::string rowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

} // namespace

#ifdef FAULTSR_SLOW_ROWS
INSTANTIATE_TEST_SUITE_P(Slow, PanelTransferFaults, ::testing::ValuesIn(slowRows), rowName);
#else
INSTANTIATE_TEST_SUITE_P(Table, PanelTransferFaults, ::testing::ValuesIn(rows), rowName);
#endif
