#include "config/ConfigTransfers.h"
#include "link/UnitTexts.h"

#include "config/NotConnected.h"
#include "link/BlockPreparation.h"
#include "link/ReadSixteen.h"
#include "link/Comm.h"
#include "link/Commands.h"
#include "link/LinkLost.h"
#include "link/MarkedWrite.h"
#include "link/WaitWithEvents.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace qor::config {

namespace {

const QString CaptionKvn = QStringLiteral("KVN");
const QString CaptionKeltravon = QStringLiteral("KELTRAVON");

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

void ConfigTransfers::stopNotSaved(const QString& text)
{
    const bool lost = comm_.lost();
    const QString said = failureText(comm_, text, QStringLiteral("The configuration was not saved."));
    if (!said.isEmpty())
        ui_.stop(said, lost ? unittext::configCaption() : unittext::qorCaption());
    said_ = said;
}

void ConfigTransfers::stop(const QString& text, const QString& caption)
{
    const bool lost = comm_.lost();
    const QString said = failureText(comm_, text);
    if (!said.isEmpty())
        ui_.stop(said, lost ? unittext::configCaption() : caption);
    said_ = said;
}

bool ConfigTransfers::lineIsGone()
{
    // Every transfer starts here: nothing of an earlier one is its failure.
    said_.clear();
    // A start on a line that went away sends nothing and says why.
    if (!comm_.lost())
        return false;
    comm_.takeLossReport();
    said_ = notConnectedText();
    ui_.stop(said_, unittext::configCaption());
    return true;
}

JobResult ConfigTransfers::finish(bool ok) const
{
    return {ok, ok ? QString() : said_, 0, {}};
}

void ConfigTransfers::show(ConfigRecord& record)
{
    ui_.showRecord(record);
    if (recordShown)
        recordShown();
}

bool ConfigTransfers::read16(uint32_t address, uint8_t* out)
{
    return readSixteen(comm_, Cmd::memRead(address), Cmd::MemReadTriesConfig, out, ShortAnswer::AskAgain);
}

JobResult ConfigTransfers::saveToUnit(ConfigRecord& record)
{
    if (lineIsGone())
        return finish(false);
    if (!ui_.askYesNo(QStringLiteral("Save to unit ?"), unittext::configCaption()))
        return finish(false);
    ui_.collectRecord(record);
    ui_.progressShow(QStringLiteral("Load Configuration to QOR"), ConfigRecord::Size);
    processEvents();
    ui_.progressPosition(0);

    // Every failure says that nothing was saved: a record that reached the unit
    // only in part is no saved configuration.
    auto notSaved = [this](const QString& text) {
        ui_.progressCancellable(false);
        ui_.progressHide();
        stopNotSaved(text);
        return finish(false);
    };

    // The unit answers no read until the block is prepared; the user may give
    // up waiting, and nothing has been written then.
    BlockPreparation prep;
    prep.block = ConfigBlock;
    prep.tries = Cmd::PrepareBlockTries;
    prep.pauseMs = PrepareWaitMs;
    prep.pause = [this](int ms) {
        ui_.progressCancellable(true);
        wait(ms);
    };
    prep.pollAddress = ConfigAddress;
    prep.wait.polls = ReadinessPolls;
    prep.wait.between = processEvents;
    prep.wait.cancelled = [this] { return ui_.cancelRequested(); };
    const Readiness ready = prepareBlock(comm_, prep);
    ui_.progressCancellable(false);
    if (ready == Readiness::Cancelled) {
        // Release the unit's write state; the prepared block holds no marker,
        // so the unit takes no half record for a whole one.
        if (!comm_.lost())
            SendUntil(comm_, Cmd::single(Cmd::WriteEnd), Cmd::WriteEndTries, TComm::Acknowledged);
        return notSaved(QStringLiteral("Save to Unit cancelled."));
    }
    if (ready != Readiness::Ready)
        return notSaved(unittext::transmissionError());

    // The marker says the record in the unit is whole; it is set only after
    // every data frame was acknowledged.
    MarkedWrite write;
    write.markerAddress = ConfigMarkerAddress;
    write.marker = ConfigMarker;
    write.tries = Cmd::MemWriteTries;
    write.writeData = [&] {
        for (int offset = 0; offset < ConfigRecord::Size; offset += 8) {
            ui_.progressPosition(offset);
            const QByteArray frame = Cmd::memWrite(ConfigAddress + static_cast<uint32_t>(offset),
                                                   record.data() + offset, 8);
            if (SendUntil(comm_, frame, Cmd::MemWriteTries, TComm::Acknowledged) != 0)
                return false;
        }
        return true;
    };
    const bool ok = writeMarked(comm_, write) == MarkedWriteResult::Written;
    // The closing command ends the unit's write state. It also goes out after a
    // failed frame while the line is still up: without it the unit would wait
    // in its write state, and without the marker it takes nothing of the
    // partial record. It may go unanswered (the unit restarts), so its outcome
    // decides nothing. On a line that is gone nothing more is sent.
    if (!comm_.lost())
        SendUntil(comm_, Cmd::single(Cmd::WriteEnd), Cmd::WriteEndTries, TComm::Acknowledged);
    if (!ok)
        return notSaved(unittext::transmissionErrorBang());
    ui_.progressHide();
    ui_.confirm(QStringLiteral("Configuration saved to the unit"));
    return finish(true);
}

JobResult ConfigTransfers::loadFromUnit(ConfigRecord& record)
{
    if (lineIsGone())
        return finish(false);
    ui_.progressShow(QStringLiteral("Load Configuration from QOR"), ConfigRecord::Size);
    processEvents();
    ui_.progressPosition(0);
    // Read into a copy: a load that breaks off part-way shows nothing of it,
    // and the record and the window (with any edits not yet collected) stay
    // as they were.
    ConfigRecord loaded = record;
    for (int offset = 0; offset < ConfigRecord::Size; offset += 16) {
        ui_.progressPosition(offset);
        uint8_t block[16];
        if (!read16(ConfigAddress + static_cast<uint32_t>(offset), block)) {
            ui_.progressHide();
            stop(unittext::transmissionErrorBang() + QStringLiteral("\nNothing was loaded; the configuration shown is unchanged."),
                 unittext::qorCaption());
            return finish(false);
        }
        for (int i = 0; i < 16 && offset + i < ConfigRecord::Size; ++i)
            loaded.set(offset + i, block[i]);
    }
    ui_.progressHide();
    record = loaded;
    show(record);
    return finish(true);
}

JobResult ConfigTransfers::saveToChipCard(ConfigRecord& record)
{
    if (lineIsGone())
        return finish(false);
    if (!ui_.askYesNo(QStringLiteral("Save to ChipCard ?"), CaptionKeltravon))
        return finish(false);
    ui_.collectRecord(record);
    ui_.progressShow(QStringLiteral("Load Configuration to Chipcard"), ConfigRecord::Size);
    ui_.progressPosition(0);
    for (int offset = 0; offset < ConfigRecord::Size; offset += 8) {
        ui_.progressPosition(offset);
        const QByteArray data(reinterpret_cast<const char*>(record.data() + offset), 8);
        if (SendUntil(comm_, Cmd::chipCardWrite(static_cast<uint16_t>(offset), data), Cmd::ChipCardWriteTries,
                      TComm::Acknowledged) != 0) {
            stop(unittext::transmissionErrorBang(), CaptionKvn);
            ui_.progressHide();
            return finish(false);
        }
        wait(ChipCardFrameWaitMs);
    }
    ui_.progressHide();
    return finish(true);
}

JobResult ConfigTransfers::loadFromChipCard(ConfigRecord& record)
{
    if (lineIsGone())
        return finish(false);
    ui_.progressShow(QStringLiteral("Load Configuration from Chip Card"), ConfigRecord::Size);
    ui_.progressPosition(0);
    ConfigRecord image;
    int bytesRead = 0;
    for (int offset = 0; offset < ConfigRecord::Size; offset += 16) {
        ui_.progressPosition(offset);
        uint8_t block[16];
        if (!read16(ChipCardImageAddress + static_cast<uint32_t>(offset), block)) {
            stop(unittext::transmissionErrorBang(), CaptionKvn);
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
        return finish(false);
    if (image.at(0) != ChipCardMagic0 || image.at(1) != ChipCardMagic1) {
        stop(QStringLiteral("Invalid ChipCard or ChipCard not present!"), CaptionKeltravon);
        return finish(false);
    }
    // After a broken read only the blocks that came are taken over, as Load
    // from Unit does: the zeros standing for the missing ones are no settings.
    for (int i = 0; i < bytesRead; ++i)
        record.set(i, image.at(i));
    show(record);
    return finish(bytesRead == ConfigRecord::Size);
}

}  // namespace qor::config
