// The configuration program's record transfers (unit and chip card) and the
// About window's version read, each against every fault of the simulated
// unit: the messages shown, the record afterwards, the unit's memory
// afterwards, and no file touched.
#include "FaultRig.h"

#include "config/AboutBox.h"
#include "config/ConfigTransfers.h"

#include <QDir>
#include <QLabel>

#include <vector>

using namespace qor::config;
using faultsc::Fault;

namespace {

enum class Transfer { SaveToUnit, LoadFromUnit, SaveToCard, LoadFromCard, AboutVersion };

const char* transferName(Transfer t)
{
    switch (t) {
    case Transfer::SaveToUnit: return "SaveToUnit";
    case Transfer::LoadFromUnit: return "LoadFromUnit";
    case Transfer::SaveToCard: return "SaveToChipCard";
    case Transfer::LoadFromCard: return "LoadFromChipCard";
    case Transfer::AboutVersion: return "AboutVersion";
    }
    return "?";
}

// Frames answered before the break in the "midway" rows.
int midway(Transfer t)
{
    switch (t) {
    case Transfer::SaveToUnit: return 5;    // prepare, poll, marker cleared, data at 0, 8: the frame at 16 is lost
    case Transfer::LoadFromUnit: return 2;  // reads at 0 and 16: the read at 32 is lost
    case Transfer::SaveToCard: return 3;    // frames at 0, 8, 16: the frame at 24 is lost
    case Transfer::LoadFromCard: return 2;  // reads at 0x00 and 0x10
    case Transfer::AboutVersion: return 0;  // one request: dead from the start
    }
    return 0;
}

const char* const AskUnit = "? REZorerove: Save to unit ?";
const char* const AskCard = "? KELTRAVON: Save to ChipCard ?";
const char* const PrepareFailed = "QOR: Error while Transmission\nThe configuration was not saved.";
const char* const SaveFrameFailed = "QOR: Error while Transmission!\nThe configuration was not saved.";
const char* const UnitFrameFailed = "QOR: Error while Transmission!\nNothing was loaded; the configuration shown is unchanged.";
const char* const CardFrameFailed = "KVN: Error while Transmission!";
const char* const InvalidCard = "KELTRAVON: Invalid ChipCard or ChipCard not present!";
const char* const Lost = "REZorerove: Connection to the QOR digital lost. Check the cable and the adapter.";
const char* const LostSave =
    "REZorerove: Connection to the QOR digital lost. Check the cable and the adapter.\nThe configuration was not saved.";

struct Row {
    Transfer transfer;
    Fault fault;
    bool ok;
    std::vector<const char*> boxes;  // "? caption: text" for questions, "caption: text" for error boxes
    // Saves: leading record bytes now in the unit (or card image), the rest as before.
    // Loads: leading bytes taken over into the record, the rest as before.
    // About: 56 when the unit's version is shown.
    int bytes;
    bool marker = false;  // save to unit: the end marker 0x55 is in the unit
};

// Save to unit: the unit acted on the block preparation, which erases the
// block (record and marker) to 0xFF.
bool prepared(const Row& r)
{
    return r.transfer == Transfer::SaveToUnit && r.fault != Fault::Silent && r.fault != Fault::Refuse;
}

// Every row of the table. Noise and slow readiness must give the clean result.
const Row rows[] = {
    {Transfer::SaveToUnit, Fault::Clean, true, {AskUnit}, 56, true},
    {Transfer::SaveToUnit, Fault::Silent, false, {AskUnit, PrepareFailed}, 0},
    {Transfer::SaveToUnit, Fault::Refuse, false, {AskUnit, PrepareFailed}, 0},
    // Acknowledgements are fine, but no readiness poll gets a valid answer.
    {Transfer::SaveToUnit, Fault::BadChecksum, false, {AskUnit, PrepareFailed}, 0},
    {Transfer::SaveToUnit, Fault::Noise, true, {AskUnit}, 56, true},
    // A failed frame on a live line: no marker, the configuration was not saved.
    {Transfer::SaveToUnit, Fault::SilentAfter, false, {AskUnit, SaveFrameFailed}, 16},
    {Transfer::SaveToUnit, Fault::BusyPolls, true, {AskUnit}, 56, true},
    // A line that is gone: one message, nothing more sent (so no marker).
    {Transfer::SaveToUnit, Fault::HangUp, false, {AskUnit, LostSave}, 16},
    // All seven data frames acknowledged, then silence: the marker is a write,
    // and without its acknowledgement the save has failed (the closing command
    // may go unanswered).
    {Transfer::SaveToUnit, Fault::SilentAtEnd, false, {AskUnit, SaveFrameFailed}, 56, false},
    {Transfer::SaveToUnit, Fault::NeverReady, false, {AskUnit, PrepareFailed}, 0},
    {Transfer::SaveToUnit, Fault::LateUnder, true, {AskUnit}, 56, true},
    // Acknowledgements that come after their window: the first write (the marker
    // cleared) fails through all its tries, nothing is taken for done.
    {Transfer::SaveToUnit, Fault::LateOverWrites, false, {AskUnit, SaveFrameFailed}, 0},
    // Cancelled while the unit prepares its block: nothing written, no marker.
    {Transfer::SaveToUnit, Fault::Cancel, false,
     {AskUnit, "QOR: Save to Unit cancelled.\nThe configuration was not saved."}, 0},

    {Transfer::LoadFromUnit, Fault::Clean, true, {}, 56},
    {Transfer::LoadFromUnit, Fault::Silent, false, {UnitFrameFailed}, 0},
    {Transfer::LoadFromUnit, Fault::Refuse, false, {UnitFrameFailed}, 0},
    {Transfer::LoadFromUnit, Fault::BadChecksum, false, {UnitFrameFailed}, 0},
    {Transfer::LoadFromUnit, Fault::Noise, true, {}, 56},
    // A load that breaks off takes nothing over.
    {Transfer::LoadFromUnit, Fault::SilentAfter, false, {UnitFrameFailed}, 0},
    {Transfer::LoadFromUnit, Fault::BusyPolls, true, {}, 56},
    // A line that is gone leaves the record as it was.
    {Transfer::LoadFromUnit, Fault::HangUp, false, {Lost}, 0},
    {Transfer::LoadFromUnit, Fault::LateUnder, true, {}, 56},
    // Reads answered after their window: none is taken, nothing is loaded.
    {Transfer::LoadFromUnit, Fault::LateOverReads, false, {UnitFrameFailed}, 0},

    {Transfer::SaveToCard, Fault::Clean, true, {AskCard}, 56},
    {Transfer::SaveToCard, Fault::Silent, false, {AskCard, CardFrameFailed}, 0},
    {Transfer::SaveToCard, Fault::Refuse, false, {AskCard, CardFrameFailed}, 0},
    {Transfer::SaveToCard, Fault::BadChecksum, true, {AskCard}, 56},  // only acknowledgements are read
    {Transfer::SaveToCard, Fault::Noise, true, {AskCard}, 56},
    {Transfer::SaveToCard, Fault::SilentAfter, false, {AskCard, CardFrameFailed}, 24},
    {Transfer::SaveToCard, Fault::BusyPolls, true, {AskCard}, 56},
    {Transfer::SaveToCard, Fault::HangUp, false, {AskCard, Lost}, 24},
    {Transfer::SaveToCard, Fault::CardAbsent, false, {AskCard, CardFrameFailed}, 0},

    {Transfer::LoadFromCard, Fault::Clean, true, {}, 56},
    {Transfer::LoadFromCard, Fault::Silent, false, {CardFrameFailed, InvalidCard}, 0},
    {Transfer::LoadFromCard, Fault::Refuse, false, {CardFrameFailed, InvalidCard}, 0},
    {Transfer::LoadFromCard, Fault::BadChecksum, false, {CardFrameFailed, InvalidCard}, 0},
    {Transfer::LoadFromCard, Fault::Noise, true, {}, 56},
    // A valid start was read: the blocks read so far are taken over, never the
    // zeros of the blocks that never came.
    {Transfer::LoadFromCard, Fault::SilentAfter, false, {CardFrameFailed}, 32},
    {Transfer::LoadFromCard, Fault::BusyPolls, true, {}, 56},
    {Transfer::LoadFromCard, Fault::HangUp, false, {Lost}, 0},
    {Transfer::LoadFromCard, Fault::CardAbsent, false, {InvalidCard}, 0},

    {Transfer::AboutVersion, Fault::Clean, true, {}, 56},
    {Transfer::AboutVersion, Fault::Silent, false, {}, 0},
    {Transfer::AboutVersion, Fault::Refuse, false, {}, 0},
    {Transfer::AboutVersion, Fault::BadChecksum, false, {}, 0},
    {Transfer::AboutVersion, Fault::Noise, true, {}, 56},
    {Transfer::AboutVersion, Fault::SilentAfter, false, {}, 0},
    {Transfer::AboutVersion, Fault::BusyPolls, true, {}, 56},
    {Transfer::AboutVersion, Fault::HangUp, false, {}, 0},
};

void PrintTo(const Row& r, std::ostream* os) { *os << faultsc::rowName(transferName(r.transfer), r.fault); }

QByteArray bytesOf(const ConfigRecord& r) { return QByteArray(reinterpret_cast<const char*>(r.data()), ConfigRecord::Size); }

// What the unit holds before the transfer.
QByteArray unitRecordBytes()
{
    QByteArray b(ConfigRecord::Size, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(0xA0 + i);
    b[0] = 'b';
    b[1] = 'r';
    return b;
}

QByteArray cardImageBytes()
{
    QByteArray b(ConfigRecord::Size, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(0x40 + i);
    b[0] = char(ChipCardMagic0);
    b[1] = char(ChipCardMagic1);
    return b;
}

// What the program's controls hold before a save.
ConfigRecord programRecord()
{
    ConfigRecord r;
    r.setMagic();
    r.setVersion(1, 10);
    for (int i = 4; i < 25; ++i)
        r.set(i, static_cast<uint8_t>(i));
    return r;
}

QStringList boxTexts(const ModelConfigUi& ui)
{
    QStringList out;
    for (const auto& b : ui.boxes)
        out << (b.question ? QStringLiteral("? ") : QString()) + b.caption + QStringLiteral(": ") + b.text;
    return out;
}

class ConfigFaults : public ::testing::TestWithParam<Row> {
protected:
    faultsc::UnitOnPty unit{3};
    ModelConfigUi ui;
    QString oldCurrent = QDir::currentPath();

    void TearDown() override { QDir::setCurrent(oldCurrent); }
};

TEST_P(ConfigFaults, Table)
{
    const Row& row = GetParam();
    if (faultsc::timingRowsSkipped(row.fault))
        GTEST_SKIP() << "a timing row: see timingRowsSkipped";
    unit.start();
    auto& sim = unit.sim;
    sim.setUnitMemory(ConfigAddress, unitRecordBytes());
    sim.setUnitMemory(ChipCardImageAddress, cardImageBytes());
    // Any stray relative write would land here, next to a configuration file of the user's.
    QDir::setCurrent(unit.dir.path());
    faultsc::writeFile(unit.dir.filePath("studio.tlq"), unitRecordBytes());
    const faultsc::Snapshot filesBefore = faultsc::snapshot(unit.dir.path());
    // At end: prepare, poll, marker cleared, seven data frames.
    faultsc::applyFault(sim, row.fault, midway(row.transfer), 10);

    ConfigTransfers transfers(unit.comm, ui);
    if (row.fault == Fault::Cancel)
        ui.cancel = [] { return true; };
    QList<int> waits;
    transfers.wait = [&](int ms) { waits << ms; };

    // Not a byte of it is zero, so zeros taken over by mistake show.
    ConfigRecord previous = ConfigRecord::defaults();
    for (int i = 2; i < ConfigRecord::Size; ++i)
        previous.set(i, 0x5A);
    ConfigRecord record = previous;
    ConfigRecord collected = programRecord();
    {
        ModelConfigUi roundTrip;
        roundTrip.controls.show(collected);
        roundTrip.controls.collect(collected);
    }
    bool ok = false;
    QString version;
    switch (row.transfer) {
    case Transfer::SaveToUnit:
        record = programRecord();
        ui.controls.show(record);
        ok = transfers.saveToUnit(record).ok;
        break;
    case Transfer::LoadFromUnit:
        ui.controls.meterMode = 1;  // an edit in the window, not yet collected
        ok = transfers.loadFromUnit(record).ok;
        break;
    case Transfer::SaveToCard:
        record = programRecord();
        ui.controls.show(record);
        ok = transfers.saveToChipCard(record).ok;
        break;
    case Transfer::LoadFromCard: ok = transfers.loadFromChipCard(record).ok; break;
    case Transfer::AboutVersion: {
        TAboutBox about(unit.comm);
        about.refreshVersions();
        version = about.IVersion->text();
        ok = version != QStringLiteral("REZorerove Software 1.00");
        break;
    }
    }
    SCOPED_TRACE(testing::Message() << "transcript frames: " << sim.transcript().size());

    // 1. Outcome and messages.
    EXPECT_EQ(ok, row.ok);
    QStringList wantBoxes;
    for (const char* b : row.boxes)
        wantBoxes << QString::fromLatin1(b);
    EXPECT_EQ(boxTexts(ui), wantBoxes);
    EXPECT_FALSE(ui.progressVisible);

    // 2. The record and the unit's memory.
    const QByteArray unitBefore = unitRecordBytes(), cardBefore = cardImageBytes();
    const QByteArray unitNow = sim.unitMemory(ConfigAddress, ConfigRecord::Size);
    const QByteArray cardNow = sim.unitMemory(ChipCardImageAddress, ConfigRecord::Size);
    const QByteArray markerNow = sim.unitMemory(ConfigMarkerAddress, 1);
    switch (row.transfer) {
    case Transfer::SaveToUnit:
        EXPECT_EQ(record, collected);
        EXPECT_EQ(unitNow, bytesOf(collected).left(row.bytes) +
                               (prepared(row) ? QByteArray(ConfigRecord::Size - row.bytes, char(0xFF))
                                              : unitBefore.mid(row.bytes)));
        // The marker is set only by a save that went through.
        EXPECT_EQ(markerNow, QByteArray(1, row.marker ? char(ConfigMarker) : prepared(row) ? char(0xFF) : '\0'));
        EXPECT_EQ(ui.confirmations, row.ok ? QStringList{"Configuration saved to the unit"} : QStringList());
        EXPECT_EQ(cardNow, cardBefore);
        break;
    case Transfer::SaveToCard:
        EXPECT_EQ(record, collected);
        EXPECT_EQ(cardNow, bytesOf(collected).left(row.bytes) + cardBefore.mid(row.bytes));
        EXPECT_EQ(unitNow, unitBefore);
        EXPECT_EQ(markerNow, QByteArray(1, '\0'));
        // 500 ms after each acknowledged frame.
        EXPECT_EQ(waits, QList<int>(row.bytes / 8, ChipCardFrameWaitMs));
        break;
    case Transfer::LoadFromUnit:
        EXPECT_EQ(bytesOf(record), unitBefore.left(row.bytes) + bytesOf(previous).mid(row.bytes));
        break;
    case Transfer::LoadFromCard:
        EXPECT_EQ(bytesOf(record), cardBefore.left(row.bytes) + bytesOf(previous).mid(row.bytes));
        break;
    case Transfer::AboutVersion:
        EXPECT_EQ(version, row.ok ? QStringLiteral("REZorerove Software 2.16") : QStringLiteral("REZorerove Software 1.00"));
        break;
    }
    if (row.transfer != Transfer::SaveToUnit && row.transfer != Transfer::SaveToCard) {
        EXPECT_EQ(unitNow, unitBefore);
        EXPECT_EQ(cardNow, cardBefore);
        EXPECT_EQ(markerNow, QByteArray(1, '\0'));
    }
    // What a load shows is what it leaves in the record.
    // A load that failed leaves the window's edits in place.
    if (row.transfer == Transfer::LoadFromUnit && !row.ok)
        EXPECT_EQ(ui.controls.meterMode, 1);
    if ((row.transfer == Transfer::LoadFromUnit && row.ok) ||
        (row.transfer == Transfer::LoadFromCard && row.bytes > 0)) {
        ConfigRecord shown = record;
        ui.controls.collect(shown);
        ModelConfigUi direct;
        ConfigRecord expectShown = record;
        direct.controls.show(expectShown);
        direct.controls.collect(expectShown);
        EXPECT_EQ(shown, expectShown);
    }

    if (row.fault == Fault::HangUp)
        faultsc::expectHungUp(sim, midway(row.transfer));

    // 3. No file on disk changed.
    EXPECT_EQ(faultsc::snapshot(unit.dir.path()), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(FaultsConfigRecord, ConfigFaults, ::testing::ValuesIn(rows), [](const auto& info) {
    return faultsc::rowName(transferName(info.param.transfer), info.param.fault);
});

}  // namespace
