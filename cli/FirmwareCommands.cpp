// qorctl firmware: the firmware update window's procedure from the command
// line, and a check of an update file that needs no unit.
#include "cli/Commands.h"
#include "cli/JobBar.h"
#include "cli/Output.h"
#include "cli/CommandSession.h"
#include "cli/Usage.h"
#include "config/maintenance/FirmwareUpdater.h"
#include "config/maintenance/UpdateFile.h"
#include "config/maintenance/UpdateFileCheck.h"
#include "config/maintenance/UpdateUi.h"

#include <csignal>

namespace qorctl {

namespace {

// Ctrl+C during the update: the update stops at the next frame boundary and
// says what it leaves; a second Ctrl+C ends the program at once.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int)
{
    interrupted = 1;
    std::signal(SIGINT, SIG_DFL);
}

// Exit status of a program ended by Ctrl+C.
constexpr int ExitInterrupted = 130;

// The update window on a terminal: error boxes become message lines, the
// progress window a text bar.
class CliUpdateUi : public qor::UpdateUi {
public:
    explicit CliUpdateUi(bool quiet) : bar_(quiet) {}
    void progressShow(const QString&, int maximum) override { bar_.show(maximum); }
    void progressPosition(int position) override { bar_.position(position); }
    void progressHide() override { bar_.hide(); }
    void stop(const QString& text, const QString&) override
    {
        bar_.interrupt();
        printMessage(text);
    }
    // "Update Firmware: 42 %, 1 min 05 s left": the bar shows the share itself.
    void progressText(const QString& text) override { bar_.note(text.section(QStringLiteral(", "), 1)); }
    bool cancelRequested() override { return interrupted != 0; }

private:
    JobBar bar_;
};

QString hex6(uint32_t v)
{
    return QString::asprintf("0x%06X", v);
}

// The file's message and what was wrong (with its line); false when it fails.
bool fileAccepted(const qor::UpdateFileSummary& s)
{
    if (s.result == qor::UpdateResult::Done) return true;
    printMessage(QString::fromLatin1(qor::updateMessage(s.result).text));
    printMessage(s.detail);
    return false;
}

int runCheck(const QString& path)
{
    const qor::UpdateFileSummary s = qor::checkUpdateFile(path);
    if (!fileAccepted(s)) return ExitFailure;
    for (const QString& note : s.notes) printMessage(note);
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

    // A file that would be refused needs no unit (the update checks it once more).
    if (!fileAccepted(qor::checkUpdateFile(args.first()))) return ExitFailure;
    CommandSession unit;
    if (!unit.open(options)) return ExitFailure;
    CliUpdateUi ui(options.quiet);
    qor::FirmwareUpdater updater(unit.comm, ui);
    interrupted = 0;
    auto* const previous = std::signal(SIGINT, onInterrupt);
    const qor::UpdateResult r = qor::updateResult(updater.run(args.first()));
    std::signal(SIGINT, previous);
    if (r == qor::UpdateResult::Cancelled) return ExitInterrupted;
    if (r != qor::UpdateResult::Done) {
        // A refused file's message already names its line.
        const bool told = r == qor::UpdateResult::InvalidFile || r == qor::UpdateResult::WrongChecksum;
        if (!told && !updater.detail().isEmpty()) printMessage(updater.detail());
        return ExitFailure;
    }
    for (const QString& note : qor::checkUpdateFile(args.first()).notes) printMessage(note);
    printLine(QStringLiteral("firmware written: %1 records, %2 bytes").arg(updater.recordsWritten()).arg(updater.bytesWritten()));
    return ExitOk;
}

} // namespace

QORCTL_COMMAND(firmware, {"firmware", "firmware [--check] FILE", "Update the unit's firmware from an update file",
                          "Sends the update file FILE to the unit as the configuration program's Firmware\n"
                          "Update does: five block preparations with readiness polls, every S1/S2/S3 data\n"
                          "record in write frames of up to 10 bytes at its address + 0x040000, the marker\n"
                          "byte and the closing command.\n"
                          "\n"
                          "The whole file is read and checked before anything is sent; a file that fails\n"
                          "sends nothing. It must start with the line \"QOR digital firmware update\", hold\n"
                          "at least one data byte, every record must pass its checksum (\"Wrong\n"
                          "Checksum\" and the line), and every record must land inside the firmware area\n"
                          "0x040000-0x057FFF without wrapping (\"Invalid File\" and the line). Also refused,\n"
                          "with the line: a line that is a data record only after trimming or upper-casing,\n"
                          "an S5/S6 count that differs from the data records before it, data after an end\n"
                          "record, records that write other bytes over each other, and a file without an\n"
                          "end record (S7/S8/S9), which may have been cut short. Overlapping records with\n"
                          "the same bytes are accepted and reported.\n"
                          "\n"
                          "The marker byte is cleared before the first data byte and set only after the\n"
                          "last one was acknowledged. Ctrl+C stops the update: the unit's firmware is then\n"
                          "incomplete, run the update again (exit status 130).\n"
                          "\n"
                          "--check FILE  reads and checks FILE only (no unit needed) and prints the number\n"
                          "              of data records, their address range and the number of data bytes.\n"
                          "\n"
                          "Exit status 1 when the file is refused, the unit does not answer, or the unit\n"
                          "does not acknowledge the marker that completes the firmware.\n",
                          &runFirmware});

} // namespace qorctl
