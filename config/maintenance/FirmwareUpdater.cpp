#include "config/maintenance/FirmwareUpdater.h"

#include "config/maintenance/UpdateFile.h"
#include "config/maintenance/UpdateUi.h"
#include "link/Comm.h"
#include "link/LinkLost.h"
#include "link/Commands.h"
#include "link/WaitWithEvents.h"

#include <QFile>
#include <QFileInfo>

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

UpdateResult FirmwareUpdater::fail(UpdateResult r)
{
    // A device that went away is told once, in place of what failed because of it.
    if (comm_.lost()) {
        if (comm_.takeLossReport()) ui_.stop(linkLostText(), QStringLiteral("REZorerove"));
        return r;
    }
    const UpdateMessage m = updateMessage(r);
    ui_.stop(QString::fromLatin1(m.text), QString::fromLatin1(m.caption));
    return r;
}

UpdateResult FirmwareUpdater::run(const QString& path)
{
    detail_.clear();
    records_ = 0;
    bytes_ = 0;

    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        detail_ = QStringLiteral("%1: no such file").arg(path);
        return fail(UpdateResult::FileMissing);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        detail_ = QStringLiteral("%1: %2").arg(path, file.errorString());
        return fail(UpdateResult::InvalidFile);
    }
    UpdateFileReader reader(file);
    if (!reader.readIdentification()) {
        file.close();
        detail_ = QStringLiteral("line 1 is not \"%1\"").arg(QLatin1String(UpdateFileIdentification));
        return fail(UpdateResult::InvalidFile);
    }

    ui_.buttonsEnabled(false);
    ui_.progressShow(QStringLiteral("Update Firmware"), ProgressMaximum);
    ui_.processEvents();
    ui_.progressPosition(0);

    for (const Preparation& p : Preparations) {
        if (!prepare(p)) {
            file.close();
            ui_.progressHide();
            detail_ = QStringLiteral("unit not ready after preparing block %1").arg(p.block);
            fail(UpdateResult::NotReady);
            ui_.buttonsEnabled(true);
            return UpdateResult::NotReady;
        }
    }

    int position = 0;
    for (;;) {
        SRecord record;
        const UpdateFileReader::Step step = reader.next(record);
        if (step == UpdateFileReader::Step::End) break;
        if (++position > ProgressMaximum - 1) position = 0;
        ui_.progressPosition(position);
        if (step == UpdateFileReader::Step::Skipped) continue;
        if (step == UpdateFileReader::Step::BadRecord) {
            file.close();
            ui_.progressHide();
            detail_ = reader.error();
            fail(UpdateResult::WrongChecksum);
            ui_.buttonsEnabled(true);
            return UpdateResult::WrongChecksum;
        }
        if (!writeRecord(record)) {
            fail(UpdateResult::NotAcknowledged);
            ui_.progressHide();
            file.close();
            ui_.buttonsEnabled(true);
            return UpdateResult::NotAcknowledged;
        }
        ++records_;
    }

    file.close();
    comm_.Send(Cmd::memWrite(MarkerAddress, QByteArray(1, char(MarkerValue))));
    ui_.progressHide();
    SendUntil(comm_, Cmd::single(Cmd::WriteEnd), WriteEndTries, TComm::Acknowledged);
    ui_.buttonsEnabled(true);
    return UpdateResult::Done;
}

} // namespace qor
