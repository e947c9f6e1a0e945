// qorctl firmware: the firmware update window's procedure from the command
// line, and a check of an update file that needs no unit.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/UnitConnection.h"
#include "cli/Usage.h"
#include "config/maintenance/FirmwareUpdater.h"
#include "config/maintenance/UpdateFile.h"
#include "config/maintenance/UpdateFileCheck.h"
#include "config/maintenance/UpdateUi.h"

#include <memory>

namespace qorctl {

namespace {

// The update window on a terminal: error boxes become message lines, the
// progress window a text bar.
class CliUpdateUi : public qor::UpdateUi {
public:
    explicit CliUpdateUi(bool quiet) : quiet_(quiet) {}
    void progressShow(const QString&, int maximum) override
    {
        maximum_ = maximum;
        bar_ = std::make_unique<ProgressBar>(!quiet_);
    }
    void progressPosition(int position) override
    {
        if (bar_) bar_->update(position, maximum_);
    }
    void progressHide() override
    {
        if (bar_) bar_->finish();
        bar_.reset();
    }
    void stop(const QString& text, const QString&) override
    {
        if (bar_) bar_->finish();
        printMessage(text);
    }

private:
    bool quiet_;
    int maximum_ = 0;
    std::unique_ptr<ProgressBar> bar_;
};

QString hex6(uint32_t v)
{
    return QString::asprintf("0x%06X", v);
}

int runCheck(const QString& path)
{
    const qor::UpdateFileSummary s = qor::checkUpdateFile(path);
    if (s.result != qor::UpdateResult::Done) {
        printMessage(QString::fromLatin1(qor::updateMessage(s.result).text));
        printMessage(s.detail);
        return ExitFailure;
    }
    printLine(QStringLiteral("records %1").arg(s.records));
    if (s.bytes > 0)
        printLine(QStringLiteral("address range %1-%2 (in the unit %3-%4)")
                      .arg(hex6(s.lowest - qor::FirmwareBase), hex6(s.highest - qor::FirmwareBase), hex6(s.lowest),
                           hex6(s.highest)));
    else
        printLine(QStringLiteral("address range none"));
    printLine(QStringLiteral("bytes %1").arg(s.bytes));
    return ExitOk;
}

int runFirmware(const CliOptions& options, const QStringList& args)
{
    const bool check = args.size() == 2 && args.first() == QLatin1String("--check");
    if (!check && (args.size() != 1 || args.first().startsWith(QLatin1Char('-')))) {
        printCommandUsage("firmware FILE | firmware --check FILE");
        return ExitUsage;
    }
    if (check) return runCheck(args.last());

    UnitConnection unit;
    if (!unit.open(options)) return ExitFailure;
    CliUpdateUi ui(options.quiet);
    qor::FirmwareUpdater updater(unit.comm, ui);
    const qor::UpdateResult r = updater.run(args.first());
    if (r != qor::UpdateResult::Done) {
        if (!updater.detail().isEmpty()) printMessage(updater.detail());
        return ExitFailure;
    }
    printLine(QStringLiteral("firmware written: %1 records, %2 bytes").arg(updater.recordsWritten()).arg(updater.bytesWritten()));
    return ExitOk;
}

} // namespace

QORCTL_COMMAND(firmware, {"firmware", "firmware [--check] FILE", "Update the unit's firmware from an update file",
                          "Sends the update file FILE to the unit as the configuration program's Firmware\n"
                          "Update does: five block preparations with readiness polls, every S1/S2/S3 data\n"
                          "record in write frames of up to 10 bytes at its address + 0x040000, the marker\n"
                          "byte and the closing command. FILE must start with the line\n"
                          "\"QOR digital firmware update\". A record with a bad checksum stops the update\n"
                          "(\"Wrong Checksum\") after the records before it were written, so check first.\n"
                          "\n"
                          "--check FILE  reads and checks FILE only (no unit needed) and prints the number\n"
                          "              of data records, their address range and the number of data bytes.\n"
                          "\n"
                          "Exit status 1 when the file is refused or the unit does not answer.\n",
                          &runFirmware});

} // namespace qorctl
