// The firmware update against every fault of the simulated unit: the
// update window's messages, what the unit holds afterwards, and the update
// file and its folder untouched. A silent unit costs the whole readiness
// chain of the first block (about 92 s): that row is built into a separate
// program labelled slow.
#include "FaultRig.h"

#include "../../maintenance/RecordingUpdateUi.h"
#include "../../maintenance/SRecordText.h"
#include "config/maintenance/FirmwareUpdater.h"

#include <QRegularExpression>

#include <vector>

using faultsc::Fault;
using qor::UpdateResult;

namespace {

constexpr uint32_t Base = 0x040000;
constexpr uint32_t ImageAddress = 0x1000;
constexpr int RecordBytes = 16;
constexpr int Records = 3;
// Five preparations with one poll each, the marker cleared, then two frames
// per record (10 + 6 bytes), the marker and the closing command: 19 frames.
// Break after 14: the first record and the first 10 bytes of the second are
// written.
constexpr int Midway = 14;
constexpr int WrittenAtBreak = RecordBytes + 10;
// Every data frame acknowledged; the marker and the closing command are lost.
constexpr int AtEnd = 11 + 2 * Records;

const QStringList DoneEvents{"buttons off", "show Update Firmware 100", "hide", "buttons on"};
const QStringList NotReadyEvents{"buttons off", "show Update Firmware 100", "hide",
                                 "stop QOR: Error while Transmission", "buttons on"};
const QStringList CancelledEvents{"buttons off", "show Update Firmware 100", "hide",
                                  "stop Update Firmware: The firmware update was cancelled. The unit's firmware is "
                                  "incomplete: run the update again.",
                                  "buttons on"};
const QStringList NotAckEvents{"buttons off", "show Update Firmware 100", "stop QOR: Error while Transmission!",
                               "hide", "buttons on"};

struct Row {
    Fault fault;
    UpdateResult result;
    int written;  // leading image bytes in the unit afterwards
};

const Row rows[] = {
#ifdef FAULTSC_SLOW_ROWS
    {Fault::Silent, UpdateResult::NotReady, 0},
#else
    {Fault::Clean, UpdateResult::Done, RecordBytes * Records},
    {Fault::Refuse, UpdateResult::NotReady, 0},
    // Preparations are acknowledged, but no readiness poll gets a valid answer.
    {Fault::BadChecksum, UpdateResult::NotReady, 0},
    {Fault::Noise, UpdateResult::Done, RecordBytes * Records},
    {Fault::SilentAfter, UpdateResult::NotAcknowledged, WrittenAtBreak},
    {Fault::BusyPolls, UpdateResult::Done, RecordBytes * Records},
    {Fault::HangUp, UpdateResult::NotAcknowledged, WrittenAtBreak},
    // The marker that completes the firmware is a write: without its
    // acknowledgement the update has failed.
    {Fault::SilentAtEnd, UpdateResult::NotAcknowledged, RecordBytes * Records},
    {Fault::NeverReady, UpdateResult::NotReady, 0},
    {Fault::LateUnder, UpdateResult::Done, RecordBytes * Records},
    // Acknowledgements after their window: the first write fails, nothing counts as done.
    {Fault::LateOverWrites, UpdateResult::NotAcknowledged, 0},
    // Cancelled while the unit prepares its first block.
    {Fault::Cancel, UpdateResult::Cancelled, 0},
#endif
};

void PrintTo(const Row& r, std::ostream* os) { *os << faultsc::faultName(r.fault); }

class FirmwareFaults : public ::testing::TestWithParam<Row> {
protected:
    faultsc::UnitOnPty unit{6};
    RecordingUpdateUi ui;
};

TEST_P(FirmwareFaults, Table)
{
    const Row& row = GetParam();
    if (faultsc::timingRowsSkipped(row.fault))
        GTEST_SKIP() << "a timing row: see timingRowsSkipped";
    unit.start();
    auto& sim = unit.sim;
    const QByteArray image = patternBytes(RecordBytes * Records, 5);
    QByteArray text = "QOR digital firmware update\nS00600004844521B\n";
    for (int r = 0; r < Records; ++r)
        text += srecLine(1, ImageAddress + uint32_t(r * RecordBytes), image.mid(r * RecordBytes, RecordBytes)) + "\n";
    text += "S9030000FC\n";
    const QString path = unit.dir.filePath("update.txt");
    faultsc::writeFile(path, text);
    const faultsc::Snapshot filesBefore = faultsc::snapshot(unit.dir.path());
    faultsc::applyFault(sim, row.fault, Midway, AtEnd);

    qor::FirmwareUpdater updater(unit.comm, ui);
    updater.setPrepareWaitMs(0);
    if (row.fault == Fault::Cancel)
        ui.cancel = [] { return true; };
    const UpdateResult result = updateResult(updater.run(path));

    EXPECT_EQ(result, row.result) << updater.detail().toStdString();
    QStringList want = row.result == UpdateResult::Done        ? DoneEvents
                       : row.result == UpdateResult::NotReady  ? NotReadyEvents
                       : row.result == UpdateResult::Cancelled ? CancelledEvents
                                                               : NotAckEvents;
    // A line that is gone is told as such, once.
    if (row.fault == Fault::HangUp)
        want.replaceInStrings(QRegularExpression("^stop .*"),
                              "stop REZorerove: Connection to the QOR digital lost. Check the cable and the adapter.\n"
                              "The unit's firmware is incomplete: run the update again.");
    EXPECT_EQ(ui.events, want);
    EXPECT_FALSE(ui.visible);
    EXPECT_TRUE(ui.buttons);
    if (row.result == UpdateResult::NotAcknowledged) {
        EXPECT_EQ(updater.detail(), row.fault == Fault::SilentAtEnd      ? QStringLiteral("marker at 0x05037f not acknowledged")
                                    : row.fault == Fault::LateOverWrites ? QStringLiteral("clearing the marker at 0x05037f not acknowledged")
                                                                         : QStringLiteral("line 4: write at 0x04101a not acknowledged"));
    }

    // The unit: the image as far as it got, nothing beyond, the marker only after success.
    EXPECT_EQ(sim.unitMemory(Base + ImageAddress, image.size()),
              image.left(row.written) + QByteArray(image.size() - row.written, '\0'));
    EXPECT_EQ(sim.unitMemory(Base + ImageAddress + uint32_t(image.size()), 16), QByteArray(16, '\0'));
    // The marker's block was prepared (erased) unless the unit acted on nothing;
    // only a complete update sets it.
    const bool marked = row.result == UpdateResult::Done;
    const bool erased = row.fault != Fault::Refuse && row.fault != Fault::Silent;
    EXPECT_EQ(sim.unitMemory(0x05037F, 1), QByteArray(1, marked ? '\xAA' : erased ? '\xFF' : '\0'));
    EXPECT_EQ(updater.bytesWritten(), row.written);

    if (row.fault == Fault::HangUp)
        faultsc::expectHungUp(sim, Midway);
    EXPECT_EQ(faultsc::snapshot(unit.dir.path()), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(FaultsConfigFirmware, FirmwareFaults, ::testing::ValuesIn(rows),
                         [](const auto& info) { return faultsc::rowName("Firmware", info.param.fault); });

}  // namespace
