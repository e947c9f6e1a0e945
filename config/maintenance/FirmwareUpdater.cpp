#include "config/maintenance/FirmwareUpdater.h"
#include "link/UnitTexts.h"

#include "config/NotConnected.h"
#include "link/BlockPreparation.h"
#include "config/maintenance/UpdateFile.h"
#include "config/maintenance/UpdateFileCheck.h"
#include "config/maintenance/UpdateUi.h"
#include "link/Comm.h"
#include "link/LinkLost.h"
#include "link/MarkedWrite.h"
#include "link/Commands.h"
#include "link/WaitWithEvents.h"

#include <algorithm>

namespace qor {

FirmwareUpdater::FirmwareUpdater(TComm& comm, UpdateUi& ui) : comm_(comm), ui_(ui) {}

void FirmwareUpdater::wait(int ms)
{
    // Windows are still drawn; input waits until the unit is ready, as a plain
    // blocking wait would have it.
    waitWithEvents(ms, QEventLoop::ExcludeUserInputEvents);
}

Readiness FirmwareUpdater::prepare(const Preparation& p)
{
    prepared_ = true;
    BlockPreparation prep;
    prep.block = p.block;
    prep.tries = 0;  // the polls tell whether the unit took it
    prep.pauseMs = prepareWaitMs_;
    prep.pause = [this](int ms) { wait(ms); };
    prep.pollAddress = p.pollAddress;
    prep.wait.polls = ReadyPollLimit;
    prep.wait.between = [this] { ui_.processEvents(); };
    prep.wait.cancelled = [this] { return ui_.cancelRequested(); };
    return prepareBlock(comm_, prep);
}

void FirmwareUpdater::showProgress(qint64 done, qint64 total)
{
    const int percent = total > 0 ? int(done * ProgressMaximum / total) : 0;
    ui_.progressPosition(percent);
    if (done <= 0 || !clock_.isValid()) {
        ui_.progressText(QStringLiteral("Update Firmware"));
        return;
    }
    const qint64 leftS = (clock_.elapsed() * (total - done) / done + 999) / 1000;
    if (leftS == lastLeftS_ && percent == lastPercent_) return;
    lastLeftS_ = leftS;
    lastPercent_ = percent;
    ui_.progressText(QStringLiteral("Update Firmware: %1 %, %2 left").arg(percent).arg(timeLeftText(leftS)));
}

QString timeLeftText(qint64 seconds)
{
    if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
    return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool FirmwareUpdater::writeRecord(const SRecord& r)
{
    uint32_t address = r.address + FirmwareBase;
    int offset = 0;
    for (;;) {
        const int n = std::min<int>(FrameDataMax, int(r.data.size()) - offset);
        if (SendUntil(comm_, Cmd::memWrite(address, r.data.mid(offset, n)), WriteTries, TComm::Acknowledged) != 0) {
            detail_ = QStringLiteral("line %1: write at 0x%2 not acknowledged")
                          .arg(r.line)
                          .arg(address, 6, 16, QLatin1Char('0'));
            return false;
        }
        bytes_ += n;
        // A short frame ends the record; a full one is always followed by
        // another, so a length that is a multiple of 10 ends with N = 0.
        if (n < FrameDataMax) return true;
        offset += n;
        address += uint32_t(n);
    }
}

UpdateResult FirmwareUpdater::fail(UpdateResult r, bool withDetail)
{
    // A device that went away is told once, in place of what failed because of it.
    if (comm_.lost() && r != UpdateResult::Cancelled) {
        // Once the first block was prepared the unit's firmware is no longer whole.
        const QString said =
            failureText(comm_, QString(), prepared_ ? QString::fromLatin1(IncompleteText) : QString());
        if (!said.isEmpty())
            ui_.stop(said, unittext::configCaption());
        said_ = said;
        return r;
    }
    const UpdateMessage m = updateMessage(r);
    QString text = QString::fromLatin1(m.text);
    if (withDetail && !detail_.isEmpty()) text += QLatin1Char('\n') + detail_;
    ui_.stop(text, QString::fromLatin1(m.caption));
    said_ = text;
    return r;
}

JobResult FirmwareUpdater::run(const QString& path)
{
    said_.clear();
    const UpdateResult r = update(path);
    return {r == UpdateResult::Done, said_, static_cast<int>(r), detail_};
}

UpdateResult FirmwareUpdater::update(const QString& path)
{
    detail_.clear();
    prepared_ = false;
    records_ = 0;
    bytes_ = 0;

    // The whole file is read and checked before the unit hears of it: a bad line
    // found half-way would leave a half-written firmware that may not start.
    UpdateFileSummary file = checkUpdateFile(path, true);
    if (file.result != UpdateResult::Done) {
        detail_ = file.detail;
        return fail(file.result, file.result != UpdateResult::FileMissing);
    }

    // A start on a line that went away sends nothing and says why.
    if (comm_.lost()) {
        comm_.takeLossReport();
        detail_ = QStringLiteral("the unit is not connected");
        said_ = notConnectedText();
        ui_.stop(said_, unittext::configCaption());
        return UpdateResult::NotAcknowledged;
    }

    ui_.buttonsEnabled(false);
    ui_.progressShow(QStringLiteral("Update Firmware"), ProgressMaximum);
    ui_.processEvents();
    ui_.progressPosition(0);
    lastLeftS_ = lastPercent_ = -1;
    clock_.invalidate();

    // Every way out after the first preparation leaves the unit without a
    // complete firmware: said once, buttons back.
    auto stopped = [this](UpdateResult r) {
        ui_.progressCancellable(false);
        // A failed write is told over the progress window, the rest after it.
        if (r == UpdateResult::NotAcknowledged) {
            fail(r);
            ui_.progressHide();
        } else {
            ui_.progressHide();
            fail(r);
        }
        ui_.buttonsEnabled(true);
        return r;
    };

    ui_.progressCancellable(true);
    for (const Preparation& p : Preparations) {
        const Readiness ready = prepare(p);
        if (ready == Readiness::Cancelled) {
            detail_ = QStringLiteral("cancelled while preparing block %1").arg(p.block);
            return stopped(UpdateResult::Cancelled);
        }
        if (ready != Readiness::Ready) {
            detail_ = QStringLiteral("unit not ready after preparing block %1").arg(p.block);
            return stopped(UpdateResult::NotReady);
        }
    }
    ui_.progressCancellable(false);

    // The marker tells the unit that its firmware is complete: set only after
    // every record was acknowledged. Progress by bytes over the whole file,
    // with the time left worked out from the pace so far.
    MarkedWrite write;
    write.markerAddress = MarkerAddress;
    write.marker = MarkerValue;
    write.tries = WriteTries;
    bool cancelled = false;
    write.writeData = [&] {
        clock_.start();
        for (const SRecord& record : file.data) {
            if (ui_.cancelRequested()) {
                detail_ = QStringLiteral("cancelled at line %1").arg(record.line);
                cancelled = true;
                return false;
            }
            if (!writeRecord(record)) {
                cancelled = ui_.cancelRequested();
                return false;
            }
            ++records_;
            showProgress(bytes_, file.bytes);
        }
        file.data.clear();
        return true;
    };
    switch (writeMarked(comm_, write)) {
    case MarkedWriteResult::Written:
        break;
    case MarkedWriteResult::MarkerNotCleared:
        detail_ = QStringLiteral("clearing the marker at 0x%1 not acknowledged")
                      .arg(MarkerAddress, 6, 16, QLatin1Char('0'));
        return stopped(UpdateResult::NotAcknowledged);
    case MarkedWriteResult::DataFailed:
        return stopped(cancelled ? UpdateResult::Cancelled : UpdateResult::NotAcknowledged);
    case MarkedWriteResult::MarkerNotSet:
        // Without the marker's acknowledgement the update has not succeeded.
        detail_ = QStringLiteral("marker at 0x%1 not acknowledged").arg(MarkerAddress, 6, 16, QLatin1Char('0'));
        return stopped(UpdateResult::NotAcknowledged);
    }
    // The closing command restarts the unit, which may answer it or not.
    ui_.progressHide();
    SendUntil(comm_, Cmd::single(Cmd::WriteEnd), WriteEndTries, TComm::Acknowledged);
    ui_.buttonsEnabled(true);
    ui_.confirm(QStringLiteral("Firmware updated"));
    return UpdateResult::Done;
}

} // namespace qor
