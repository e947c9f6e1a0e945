// recall, status: what studio automation asks of the unit.
#include "cli/AskHolder.h"
#include "cli/CliTransferUi.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/CommandSession.h"
#include "cli/Usage.h"

#include "control/ControlProtocol.h"
#include "presets/PresetRecall.h"
#include "presets/UnitOperations.h"
#include "presets/UnitStatus.h"

namespace qorctl {

namespace {

const char* const kRecallUsage = "recall N|A|B|C";

int runRecall(const CliOptions& options, const QStringList& args)
{
    if (args.size() != 1) {
        printCommandUsage(kRecallUsage);
        return ExitUsage;
    }
    const auto preset = qor::parsePresetNumber(args.first());
    if (!preset) {
        printCommandUsage(kRecallUsage);
        printMessage(QStringLiteral("qorctl: \"%1\" is no preset: give 1 to 100, or A, B, C for the card presets")
                         .arg(args.first()));
        return ExitUsage;
    }
    // The panel or the service that holds the port plays it as a click on its row would.
    const HolderAnswer held = askHolder(options, qor::control::recallLine(*preset));
    if (held.asked) {
        if (!held.ok) {
            printMessage(QStringLiteral("qorctl: recall %1: %2").arg(qor::presetNumberText(*preset), held.text));
            return ExitFailure;
        }
        printLine(held.text);
        return ExitOk;
    }
    CommandSession unit;
    qor::PresetMemory memory;
    CliTransferUi ui(false);
    qor::UnitOperations ops(unit.gate, memory, ui);
    if (!unit.open(options)) return ExitFailure;
    const qor::RecallOutcome outcome = qor::recallFromUnit(ops, *preset);
    if (!outcome.ok) {
        printMessage(QStringLiteral("qorctl: recall %1: %2").arg(qor::presetNumberText(*preset), outcome.text));
        return ExitFailure;
    }
    printLine(outcome.text);
    return ExitOk;
}

int runStatus(const CliOptions& options, const QStringList& args)
{
    if (!args.isEmpty()) {
        printCommandUsage("status");
        return ExitUsage;
    }
    const HolderAnswer held = askHolder(options, qor::control::statusLine());
    if (held.asked) {
        if (!held.ok) {
            printMessage(QStringLiteral("qorctl: status: %1").arg(held.text));
            return ExitFailure;
        }
        for (const QString& line : qor::UnitStatus::linesOf(held.text)) printLine(line);
        return ExitOk;
    }
    CommandSession unit;
    qor::PresetMemory memory;
    CliTransferUi ui(false);
    qor::UnitOperations ops(unit.gate, memory, ui);
    if (!unit.open(options)) return ExitFailure;
    const qor::UnitStatus s = qor::readUnitStatus(ops.gate(), unit.identity);
    for (const QString& line : s.lines()) printLine(line);
    if (unit.comm.lost()) {
        printMessage(QStringLiteral("qorctl: status: the line was lost while asking"));
        return ExitFailure;
    }
    return s.firmware.isEmpty() ? ExitFailure : ExitOk;
}

} // namespace

QORCTL_COMMAND(recall, {"recall", "recall N|A|B|C", "Play preset N (1-100, or card preset A-C) now",
                        "Reads preset N from the unit (1 to 100 from its preset memory, A, B, C from the smart\n"
                        "card) and sends it to the processing chain with the same frames as a click on its\n"
                        "row in the remote panel. Prints the number and name now playing, e.g. \"12 News\".\n"
                        "\n"
                        "Exit status 0 when the unit acknowledged the whole activation; 1 when the unit is\n"
                        "silent, refuses, the line is lost, the slot is empty or damaged, or a card preset is\n"
                        "asked for without a card (a message on stderr says which); 2 for a wrong N.\n",
                        &runRecall});

QORCTL_COMMAND(status, {"status", "status", "Show the unit, its firmware, the preset it plays and the card",
                        "Prints the unit's identification, its firmware version, the preset the unit reports\n"
                        "as active (with its name when it can be read), whether a smart card is inserted and\n"
                        "who answered (the unit directly, a panel or a service holding its port).\n"
                        "Exit status 1 when the unit did not answer.\n",
                        &runStatus});

} // namespace qorctl
