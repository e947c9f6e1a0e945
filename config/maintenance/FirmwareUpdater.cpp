#include "config/maintenance/FirmwareUpdater.h"

#include "config/maintenance/UpdateFile.h"
#include "config/maintenance/UpdateFileCheck.h"
#include "config/maintenance/UpdateUi.h"
#include "link/Comm.h"
#include "link/LinkLost.h"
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

bool FirmwareUpdater::prepare(const Preparation& p)
{
    comm_.Send(Cmd::prepareBlock(p.block));
    wait(prepareWaitMs_);
    const QByteArray poll = Cmd::memRead(p.pollAddress);
    for (int i = 0; i < ReadyPollLimit; ++i) {
        comm_.Send(poll);
        if (comm_.State == TComm::Answered) return true;
        ui_.processEvents();
    }
    return false;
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
    if (comm_.lost()) {
        if (comm_.takeLossReport()) ui_.stop(linkLostText(), QStringLiteral("REZorerove"));
        return r;
    }
    const UpdateMessage m = updateMessage(r);
    QString text = QString::fromLatin1(m.text);
    if (withDetail && !detail_.isEmpty()) text += QLatin1Char('\n') + detail_;
    ui_.stop(text, QString::fromLatin1(m.caption));
    return r;
}

UpdateResult FirmwareUpdater::run(const QString& path)
{
    detail_.clear();
    records_ = 0;
    bytes_ = 0;

    // The whole file is read and checked before the unit hears of it: a bad line
    // found half-way would leave a half-written firmware that may not start.
    UpdateFileSummary file = checkUpdateFile(path, true);
    if (file.result != UpdateResult::Done) {
        detail_ = file.detail;
        return fail(file.result, file.result != UpdateResult::FileMissing);
    }

    ui_.buttonsEnabled(false);
    ui_.progressShow(QStringLiteral("Update Firmware"), ProgressMaximum);
    ui_.processEvents();
    ui_.progressPosition(0);

    for (const Preparation& p : Preparations) {
        if (!prepare(p)) {
            ui_.progressHide();
            detail_ = QStringLiteral("unit not ready after preparing block %1").arg(p.block);
            fail(UpdateResult::NotReady);
            ui_.buttonsEnabled(true);
            return UpdateResult::NotReady;
        }
    }

    // The bar moves one step a line of the file, data record or not, and starts
    // again at 0 after 99.
    int position = 0;
    int line = 1;   // the identification line moves nothing
    auto advanceThrough = [&](int last) {
        while (line < last) {
            ++line;
            if (++position > ProgressMaximum - 1) position = 0;
            ui_.progressPosition(position);
        }
    };
    for (const SRecord& record : file.data) {
        advanceThrough(record.line);
        if (!writeRecord(record)) {
            fail(UpdateResult::NotAcknowledged);
            ui_.progressHide();
            ui_.buttonsEnabled(true);
            return UpdateResult::NotAcknowledged;
        }
        ++records_;
    }
    advanceThrough(file.lines);
    file.data.clear();

    // The marker tells the unit that its firmware is complete: it is a memory
    // write like any other, and without its acknowledgement the update has not
    // succeeded. The closing command then restarts the unit, which may answer
    // it or not.
    const bool marked = SendUntil(comm_, Cmd::memWrite(MarkerAddress, QByteArray(1, char(MarkerValue))), WriteTries,
                                  TComm::Acknowledged)
        == 0;
    if (!marked) {
        detail_ = QStringLiteral("marker at 0x%1 not acknowledged").arg(MarkerAddress, 6, 16, QLatin1Char('0'));
        fail(UpdateResult::NotAcknowledged);
        ui_.progressHide();
        ui_.buttonsEnabled(true);
        return UpdateResult::NotAcknowledged;
    }
    ui_.progressHide();
    SendUntil(comm_, Cmd::single(Cmd::WriteEnd), WriteEndTries, TComm::Acknowledged);
    ui_.buttonsEnabled(true);
    return UpdateResult::Done;
}

} // namespace qor
