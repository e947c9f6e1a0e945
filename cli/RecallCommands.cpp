// recall, status: what studio automation asks of the unit.
#include "cli/AskHolder.h"
#include "cli/CliTransferUi.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/CommandSession.h"
#include "cli/JsonAnswer.h"
#include "cli/Usage.h"

#include "control/ControlProtocol.h"
#include "link/LinkLost.h"
#include "link/Port.h"
#include "presets/PresetRecall.h"
#include "presets/UnitOperations.h"
#include "presets/UnitStatus.h"

namespace qorctl {

namespace {

// These usage strings are used both by the command registrations at the end and by the usage line
// printed on a wrong command line.
const char* const kRecallUsage = "recall [--json] N|A|B|C";
const char* const kStatusUsage = "status [--json]";

// Takes --json out of the words; true when it was there.
bool takeJson(QStringList& args)
{
    // removeAll takes out every copy of the word, so "--json --json 12" still leaves one argument
    // and turns JSON on.
    return args.removeAll(QStringLiteral("--json")) > 0;
}

// The port as users name it, for the device whose holder answered.
QString portName(const CliOptions& options, const QString& device)
{
    // The choice goes in this order: a device path given on the command line is shown as given, a
    // -com number becomes COMn, and otherwise COM1 to COM4 are mapped back from their device
    // paths. For example, if portDevice(3) is the device that answered, the name is "COM3"; any
    // other device is shown as its path.
    if (!options.device.isEmpty())
        return options.device;
    if (options.com > 0)
        return QStringLiteral("COM%1").arg(options.com);
    for (int com = 1; com <= 4; ++com)
        if (portDevice(com) == device) return QStringLiteral("COM%1").arg(com);
    return device;
}

// The word a script sees for a failed recall or status: what went wrong, whichever
// program asked the unit.
QString failureCause(const QString& why, int preset)
{
    // The checks run in order, and the first one that matches wins. A text that starts with the
    // lost-link text always gives "lost", even when it also names a card. The no-card check runs
    // only for preset 0 or above, so status passes -1 to skip it. "busy" is matched as a prefix,
    // and anything else gives "rejected".
    if (why == linkLostText() || why.startsWith(linkLostText()))
        return QStringLiteral("lost");
    if (preset >= 0 && why.startsWith(qor::noCardText(preset)))
        return QStringLiteral("noCard");
    if (why.startsWith(QLatin1String("busy")))
        return QStringLiteral("busy");
    return QStringLiteral("rejected");
}

// A failure after the search: one line on stderr, and with --json the object on stdout.
int fail(bool json, const QString& port, const QString& cause, const QString& line)
{
    // The human-readable line always goes to stderr, even with --json, so logs keep the reason
    // while stdout holds only the object.
    printMessage(line);
    if (json)
        printJson(failureJson(port, cause, line));
    return ExitFailure;
}

// No unit found: the line was said by the search.
int searchFailed(bool json, const CommandSession& unit)
{
    // Prints nothing to stderr, because the port search has already printed its own line; the JSON
    // keeps the port and cause the search recorded.
    if (json)
        printJson(failureJson(unit.failure.port, causeKey(unit.failure.cause), unit.failureText));
    return ExitFailure;
}

int runRecall(const CliOptions& options, const QStringList& words)
{
    // A copy, because takeJson removes words from the list it is given.
    QStringList args = words;
    const bool json = takeJson(args);
    // After --json is removed, exactly one word must remain: "recall" alone, or "recall 3 4",
    // prints the usage and gives exit status 2.
    if (args.size() != 1) {
        printCommandUsage(kRecallUsage);
        return ExitUsage;
    }
    const auto preset = qor::parsePresetNumber(args.first());
    // A word that parsePresetNumber does not accept gets the usage plus a line naming the bad
    // word, and still exit status 2.
    if (!preset) {
        printCommandUsage(kRecallUsage);
        printMessage(QStringLiteral("qorctl: \"%1\" is no preset: give 1 to 100, or A, B, C for the card presets")
                         .arg(args.first()));
        return ExitUsage;
    }
    // Every failure line starts with this prefix, so stderr shows which preset was asked for.
    const QString asked = QStringLiteral("qorctl: recall %1: ").arg(qor::presetNumberText(*preset));
    // The panel or the service that holds the port plays it as a click on its row would.
    const HolderAnswer held = askHolder(options, qor::control::recallLine(*preset));
    // When a holder of the port answered, its reply is final: the serial port is not opened here,
    // and ok and text decide the exit status and the output.
    if (held.asked) {
        const QString port = portName(options, held.device);
        if (!held.ok)
            return fail(json, port, failureCause(held.text, *preset), asked + held.text);
        if (json)
            printJson(recallJson(port, holderRole(held.device), held.text));
        else
            printLine(held.text);
        return ExitOk;
    }
    // Reached only when no holder answered. The operations object is built over the session's gate
    // before open is called, and a failed open leaves the message to the search.
    CommandSession unit;
    qor::PresetMemory memory;
    CliTransferUi ui(false);
    qor::UnitOperations ops(unit.gate, memory, ui);
    if (!unit.open(options)) return searchFailed(json, unit);
    const qor::RecallOutcome outcome = qor::recallFromUnit(ops, *preset);
    if (!outcome.ok)
        return fail(json, unit.comm.portLabel(), unit.comm.lost() ? QStringLiteral("lost") : failureCause(outcome.text, *preset),
                    asked + outcome.text);
    if (json)
        printJson(recallJson(unit.comm.portLabel(), QStringLiteral("unit"), outcome.text));
    else
        printLine(outcome.text);
    return ExitOk;
}

int runStatus(const CliOptions& options, const QStringList& words)
{
    // A copy for takeJson; any word left after --json is removed is a usage error.
    QStringList args = words;
    const bool json = takeJson(args);
    if (!args.isEmpty()) {
        printCommandUsage(kStatusUsage);
        return ExitUsage;
    }
    const QString asked = QStringLiteral("qorctl: status: ");
    const HolderAnswer held = askHolder(options, qor::control::statusLine());
    if (held.asked) {
        if (!held.ok)
            return fail(json, portName(options, held.device), failureCause(held.text, -1), asked + held.text);
        const auto parsed = qor::UnitStatus::parse(held.text);
        // With --json, a holder's text that does not parse as a status is printed line by line
        // instead, so the answer is not dropped.
        if (json && parsed)
            printJson(statusJson(*parsed));
        else
            for (const QString& line : qor::UnitStatus::linesOf(held.text)) printLine(line);
        return ExitOk;
    }
    CommandSession unit;
    qor::PresetMemory memory;
    CliTransferUi ui(false);
    qor::UnitOperations ops(unit.gate, memory, ui);
    if (!unit.open(options)) return searchFailed(json, unit);
    // Uses the identity that open read while it searched, and asks the unit through the same gate.
    const qor::UnitStatus s = qor::readUnitStatus(ops.gate(), unit.identity);
    const QString port = unit.comm.portLabel();
    // The lost-link check comes before the firmware check, so a line that dropped during the query
    // reports "lost" and not "silent".
    if (unit.comm.lost())
        return fail(json, port, QStringLiteral("lost"), asked + linkLostText());
    // An identified unit that gave no firmware version counts as a failure with the cause
    // "silent".
    if (s.firmware.isEmpty())
        return fail(json, port, QStringLiteral("silent"), asked + QStringLiteral("the unit identified itself, then did not tell its firmware"));
    if (json)
        printJson(statusJson(s));
    else
        for (const QString& line : s.lines()) printLine(line);
    return ExitOk;
}

} // namespace

// Adds recall to the command table with its name, usage, summary, long help and run function; the
// manual's COMMANDS section reads these same texts.
QORCTL_COMMAND(recall, {"recall", kRecallUsage, "Play preset N (1-100, or card preset A-C) now",
                        "Reads preset N from the unit (1 to 100 from its preset memory, A, B, C from the smart\n"
                        "card) and sends it to the processing chain with the same frames as a click on its\n"
                        "row in the remote panel. Prints the number and name now playing, e.g. \"12 News\".\n"
                        "\n"
                        "Exit status 0 when the unit acknowledged the whole activation; 1 when the unit is\n"
                        "silent, refuses, the line is lost, the slot is empty or damaged, or a card preset is\n"
                        "asked for without a card (one line on stderr says which; -v adds the port search's log\n"
                        "when no unit was found); 2 for a wrong N.\n"
                        "\n"
                        "  --json   print one JSON object on stdout instead, also on failure:\n"
                        "             {\"ok\":true,\"port\":\"COM3\",\"answeredBy\":\"unit\",\"preset\":{\"number\":\"12\",\"name\":\"News\"}}\n"
                        "             {\"ok\":false,\"port\":\"COM3\",\"error\":{\"cause\":\"silent\",\"message\":\"...\"}}\n"
                        "           (the keys and causes: docs/studio-automation.md)\n",
                        &runRecall});

// Adds status to the command table in the same way; its help text also becomes its entry in the
// manual.
QORCTL_COMMAND(status, {"status", kStatusUsage, "Show the unit, its firmware, the preset it plays and the card",
                        "Prints the unit's identification, its firmware version, the preset the unit reports\n"
                        "as active (with its name when it can be read), whether a smart card is inserted and\n"
                        "who answered (the unit directly, a panel or a service holding its port).\n"
                        "Exit status 1 when the unit did not answer (one line on stderr says why).\n"
                        "\n"
                        "  --json   print one JSON object on stdout instead, also on failure:\n"
                        "             {\"ok\":true,\"port\":\"COM3\",\"answeredBy\":\"unit\",\"identity\":\"QOR digital\",\n"
                        "              \"firmware\":\"2.16\",\"activePreset\":{\"number\":\"12\",\"name\":\"News\"},\"card\":true}\n"
                        "           (the keys and causes: docs/studio-automation.md)\n",
                        &runStatus});

} // namespace qorctl
