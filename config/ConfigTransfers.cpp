#include "config/ConfigTransfers.h"

#include "link/Comm.h"
#include "link/Commands.h"
#include "link/LinkLost.h"
#include "link/WaitWithEvents.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace qor::config {

namespace {

const QString CaptionQor = QStringLiteral("QOR");
const QString CaptionKvn = QStringLiteral("KVN");
const QString CaptionKeltravon = QStringLiteral("KELTRAVON");
const QString ErrorText = QStringLiteral("Error while Transmission");
const QString ErrorTextBang = QStringLiteral("Error while Transmission!");

// Marks a transfer as running for its whole duration.
class RunningGuard {
public:
    explicit RunningGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningGuard() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

ConfigTransfers::ConfigTransfers(TComm& comm, ConfigUi& ui)
    : wait([](int ms) { waitWithEvents(ms); }),
      processEvents([] {
          if (QCoreApplication::instance())
              QCoreApplication::processEvents();
      }),
      comm_(comm),
      ui_(ui)
{
}

void ConfigTransfers::stop(const QString& text, const QString& caption)
{
    // A device that went away is told once, in place of what failed because of it.
    if (comm_.lost()) {
        if (comm_.takeLossReport()) ui_.stop(linkLostText(), QStringLiteral("REZorerove"));
        return;
    }
    ui_.stop(text, caption);
}

bool ConfigTransfers::read16(uint32_t address, uint8_t* out)
{
    const QByteArray request = Cmd::memRead(address);
    for (int t = 0; t < Cmd::MemReadTriesConfig; ++t) {
        comm_.Send(request);
        // A short reply would leave stale bytes in the record: only a full
        // block of 16 counts.
        if (comm_.State == TComm::Answered && comm_.EmpfAnz == 16) {
            std::memcpy(out, comm_.rxBuffer(), 16);
            return true;
        }
    }
    return false;
}

bool ConfigTransfers::saveToUnit(ConfigRecord& record)
{
    if (running_)
        return false;
    if (!ui_.askYesNo(QStringLiteral("Save to unit ?"), QStringLiteral("REZorerove")))
        return false;
    RunningGuard guard(running_);
    ui_.collectRecord(record);
    ui_.progressShow(QStringLiteral("Load Configuration to QOR"), ConfigRecord::Size);
    processEvents();
    ui_.progressPosition(0);

    if (SendUntil(comm_, Cmd::prepareBlock(ConfigBlock), Cmd::PrepareBlockTries, TComm::Acknowledged) != 0) {
        ui_.progressHide();
        stop(ErrorText, CaptionQor);
        return false;
    }
    wait(PrepareWaitMs);

    // The unit answers no read until the block is prepared; its reply is only a
    // sign of readiness.
    const QByteArray poll = Cmd::memRead(ConfigAddress);
    bool ready = false;
    for (int i = 0; i < ReadinessPolls && !ready; ++i) {
        comm_.Send(poll);
        ready = comm_.State == TComm::Answered;
        if (!ready)
            processEvents();
    }
    if (!ready) {
        ui_.progressHide();
        stop(ErrorText, CaptionQor);
        return false;
    }

    bool ok = true;
    for (int offset = 0; offset < ConfigRecord::Size; offset += 8) {
        ui_.progressPosition(offset);
        const QByteArray frame = Cmd::memWrite(ConfigAddress + static_cast<uint32_t>(offset),
                                               record.data() + offset, 8);
        if (SendUntil(comm_, frame, Cmd::MemWriteTries, TComm::Acknowledged) != 0) {
            stop(ErrorTextBang, CaptionQor);
            ui_.progressHide();
            ok = false;
            break;
        }
    }
    // The marker and the closing command go out even after a failed frame. The
    // marker is a memory write like the data: unacknowledged, the record is not
    // in the unit. The closing command may go unanswered.
    const uint8_t marker = ConfigMarker;
    if (SendUntil(comm_, Cmd::memWrite(ConfigMarkerAddress, &marker, 1), Cmd::MemWriteTries, TComm::Acknowledged) != 0
        && ok) {
        ui_.stop(ErrorTextBang, CaptionQor);
        ok = false;
    }
    SendUntil(comm_, Cmd::single(Cmd::WriteEnd), Cmd::WriteEndTries, TComm::Acknowledged);
    ui_.progressHide();
    return ok;
}

bool ConfigTransfers::loadFromUnit(ConfigRecord& record)
{
    if (running_)
        return false;
    RunningGuard guard(running_);
    ui_.progressShow(QStringLiteral("Load Configuration from QOR"), ConfigRecord::Size);
    processEvents();
    ui_.progressPosition(0);
    const ConfigRecord before = record;
    bool ok = true;
    for (int offset = 0; offset < ConfigRecord::Size; offset += 16) {
        ui_.progressPosition(offset);
        uint8_t block[16];
        if (!read16(ConfigAddress + static_cast<uint32_t>(offset), block)) {
            stop(ErrorTextBang, CaptionQor);
            ui_.progressHide();
            ok = false;
            break;
        }
        for (int i = 0; i < 16 && offset + i < ConfigRecord::Size; ++i)
            record.set(offset + i, block[i]);
    }
    ui_.progressHide();
    // The device went away: the record stays exactly as it was.
    if (comm_.lost())
        record = before;
    ui_.showRecord(record);
    return ok;
}

bool ConfigTransfers::saveToChipCard(ConfigRecord& record)
{
    if (running_)
        return false;
    if (!ui_.askYesNo(QStringLiteral("Save to ChipCard ?"), CaptionKeltravon))
        return false;
    RunningGuard guard(running_);
    ui_.collectRecord(record);
    ui_.progressShow(QStringLiteral("Load Configuration to Chipcard"), ConfigRecord::Size);
    ui_.progressPosition(0);
    for (int offset = 0; offset < ConfigRecord::Size; offset += 8) {
        ui_.progressPosition(offset);
        const QByteArray data(reinterpret_cast<const char*>(record.data() + offset), 8);
        if (SendUntil(comm_, Cmd::chipCardWrite(static_cast<uint16_t>(offset), data), Cmd::ChipCardWriteTries,
                      TComm::Acknowledged) != 0) {
            stop(ErrorTextBang, CaptionKvn);
            ui_.progressHide();
            return false;
        }
        wait(ChipCardFrameWaitMs);
    }
    ui_.progressHide();
    return true;
}

bool ConfigTransfers::loadFromChipCard(ConfigRecord& record)
{
    if (running_)
        return false;
    RunningGuard guard(running_);
    ui_.progressShow(QStringLiteral("Load Configuration from Chip Card"), ConfigRecord::Size);
    ui_.progressPosition(0);
    ConfigRecord image;
    int bytesRead = 0;
    for (int offset = 0; offset < ConfigRecord::Size; offset += 16) {
        ui_.progressPosition(offset);
        uint8_t block[16];
        if (!read16(ChipCardImageAddress + static_cast<uint32_t>(offset), block)) {
            stop(ErrorTextBang, CaptionKvn);
            ui_.progressHide();
            break;
        }
        for (int i = 0; i < 16 && offset + i < ConfigRecord::Size; ++i)
            image.set(offset + i, block[i]);
        bytesRead = std::min(offset + 16, ConfigRecord::Size);
    }
    ui_.progressHide();
    // The device went away: the record stays exactly as it was.
    if (comm_.lost())
        return false;
    if (image.at(0) != ChipCardMagic0 || image.at(1) != ChipCardMagic1) {
        stop(QStringLiteral("Invalid ChipCard or ChipCard not present!"), CaptionKeltravon);
        return false;
    }
    // After a broken read only the blocks that came are taken over, as Load
    // from Unit does: the zeros standing for the missing ones are no settings.
    for (int i = 0; i < bytesRead; ++i)
        record.set(i, image.at(i));
    ui_.showRecord(record);
    return bytesRead == ConfigRecord::Size;
}

}  // namespace qor::config
