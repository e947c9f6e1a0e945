// identify, backup, restore, restore-card: the preset transfers of the remote panel, scripted.
#include "cli/CliTransferUi.h"
#include "link/UnitTexts.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/CommandSession.h"
#include "cli/Usage.h"

#include "link/LinkLost.h"
#include "link/Commands.h"
#include "link/FirmwareVersionQuery.h"
#include "presets/PresetTransfers.h"
#include "support/ReplaceFile.h"

namespace qorctl {

namespace {

// The preset store of one command, on an opened unit.
struct Session {
    // ui is built with progress shown unless --quiet was given.
    explicit Session(const CliOptions& o) : ui(!o.quiet) {}
    CommandSession unit;
    qor::PresetMemory memory;
    CliTransferUi ui;
    // Members are built in declaration order, so unit, memory and ui exist before ops takes them,
    // and ops exists before transfers; moving a line above one it needs would hand over members
    // not yet built.
    qor::UnitOperations ops{unit.gate, memory, ui};
    qor::PresetTransfers transfers{ops};
};

int runIdentify(const CliOptions& options, const QStringList& args)
{
    if (!args.isEmpty()) {
        printCommandUsage("identify");
        return ExitUsage;
    }
    CommandSession unit;
    if (!unit.open(options)) return ExitFailure;
    // The port label and identity come from the opened session; the version needs one more query
    // on the same link.
    printLine(QStringLiteral("%1: %2").arg(unit.comm.portLabel(), unit.identity));
    const auto v = qor::QueryFirmwareVersion(unit.comm);
    if (!v) {
        // A lost link is named as such; any other missing answer gets the general read error.
        printMessage(unit.comm.lost() ? linkLostText() : unittext::errorReadingFromQor());
        return ExitFailure;
    }
    // Both parts print in hex, the second with two digits: 2 and 0x16 give "2.16".
    printLine(QString::asprintf("QOR digital Software %x.%02x", v->first, v->second));
    return ExitOk;
}

// Takes a `--force` out of the words.
bool takeForce(QStringList& words)
{
    // Every "--force" is removed wherever it stands, so the file argument can come before or after
    // it.
    return words.removeAll(QStringLiteral("--force")) > 0;
}

const QString kNoCard = QStringLiteral("Smartcard not present.\nPlease insert card and try again.");

int runBackup(const CliOptions& options, const QStringList& args)
{
    const char* usage = "backup [--force] FILE.qor|FILE.qsm";
    QStringList words = args;
    const bool force = takeForce(words);
    if (!oneFileArgument(words, usage)) return ExitUsage;
    const QString path = words.first();
    qor::PresetFileKind kind;
    // A single-preset .qsp, or any unknown extension, is refused before anything else is done.
    if (!qor::presetFileKindFromName(path, kind) || kind == qor::PresetFileKind::SinglePreset) {
        printMessage(QStringLiteral("qorctl: backup writes .qor (internal presets) or .qsm (smart card) files"));
        return ExitUsage;
    }
    // A target that would be refused is refused, by name, before the unit is asked.
    if (const QString refusal = qor::replaceRefusal(path); !refusal.isEmpty()) {
        printMessage(QStringLiteral("qorctl: backup: ") + refusal);
        return ExitFailure;
    }
    Session s(options);
    // Set before any read, so that the transfers name every invalid preset they meet.
    s.transfers.nameEveryInvalidPreset = true;
    // The unit is opened only after the arguments and the target have passed, so a usage error
    // never touches the port.
    if (!s.unit.open(options)) return ExitFailure;
    // Only the part that goes into the file is read: the internal area for .qor, the
    // card (as the panel's load reads it) for .qsm.
    bool taken;
    qor::AreaFindings findings;
    // For .qor only the internal area is loaded, and the load's own return value decides success.
    if (kind == qor::PresetFileKind::AllPresets) {
        taken = s.transfers.LoadInternalFromUnit();
        findings = s.transfers.internalFindings();
    } else {
        // A zero answer means no card; the card message is printed only when the ui has reported
        // no error of its own, so one fault gives one message.
        if (s.ops.QueryCardPresent() == 0) {
            if (s.ui.errors == 0) printMessage(kNoCard);
            return ExitFailure;
        }
        s.transfers.LoadCardFromUnit(false);
        // The card load's return value is not used; whether its data was taken over is asked
        // afterwards.
        taken = s.transfers.cardTakenOver();
        findings = s.transfers.cardFindings();
    }
    // The bar is ended here so the messages below start on their own line.
    s.ui.progressHide();
    if (!taken) return ExitFailure;
    // The panel takes damaged data over with invalid presets replaced; a backup that
    // did so silently would replace a good older file with defaults.
    if (!findings.clean() && !force) {
        // Without --force, any finding leaves the target untouched and gives ExitFailure.
        printMessage(QStringLiteral("qorctl: %1 not written: the unit's data has the faults named above "
                                    "(--force writes it as the panel takes it over)")
                         .arg(path));
        return ExitFailure;
    }
    // Headers stay as read and checksums are recomputed, so data written by the programs
    // comes out byte for byte.
    if (!s.transfers.SaveFile(path, kind)) return ExitFailure;
    // With --force the file is written first, and the note follows only after SaveFile succeeded.
    if (!findings.clean())
        printMessage(QStringLiteral("qorctl: --force: %1 written as the panel takes the data over (invalid presets "
                                    "set to default, checksums recomputed)")
                         .arg(path));
    return ExitOk;
}

// Shared by restore and restore-card: kind is what the command sends and usage its syntax line.
// The steps run in order: arguments, target, whole file, then the unit.
int restore(const CliOptions& options, const QStringList& args, qor::PresetFileKind kind, const char* usage)
{
    QStringList words = args;
    const bool force = takeForce(words);
    if (!oneFileArgument(words, usage)) return ExitUsage;
    const QString path = words.first();
    qor::PresetFileKind named;
    const bool known = qor::presetFileKindFromName(path, named);
    if (!known || named != kind) {
        printCommandUsage(usage);
        // The usage line is always printed; a file of the other card or internal kind also gets a
        // hint naming the right command, while a .qsp gets only the usage.
        if (known && named == qor::PresetFileKind::CardPresets)
            printMessage(QStringLiteral("qorctl: smart-card files (.qsm) go to the card with restore-card"));
        else if (known && named == qor::PresetFileKind::AllPresets)
            printMessage(QStringLiteral("qorctl: files of all internal presets (.qor) go to the unit with restore"));
        return ExitUsage;
    }
    // A target that would be refused is refused, by name, before the unit is asked.
    if (const QString refusal = qor::replaceRefusal(path); !refusal.isEmpty()) {
        printMessage(QStringLiteral("qorctl: backup: ") + refusal);
        return ExitFailure;
    }
    Session s(options);
    s.transfers.nameEveryInvalidPreset = true;
    // The whole file first: a file that is refused, or has any finding, never reaches the unit.
    if (!s.transfers.LoadFile(path, kind)) return ExitFailure;
    const qor::AreaFindings& findings = s.transfers.fileFindings();
    if (!findings.clean()) {
        if (!force) {
            printMessage(QStringLiteral("qorctl: nothing sent: %1 has the faults named above (--force sends it as "
                                        "the panel takes it over)")
                             .arg(path));
            return ExitFailure;
        }
        // With --force the note is printed before sending, so it appears even if the transfer then
        // fails.
        printMessage(QStringLiteral("qorctl: --force: sending %1 as the panel takes it over (invalid presets set "
                                    "to default, checksums recomputed)")
                         .arg(path));
    }
    // The error count is cleared after the file checks, so only what the ui reports from opening
    // the unit onward counts toward the exit status below.
    s.ui.errors = 0;
    if (!s.unit.open(options)) return ExitFailure;
    // .qor files go to the preset memory with SaveToUnit and .qsm files to the card with
    // SaveToCard; only their ok flag is kept.
    const bool ok = kind == qor::PresetFileKind::AllPresets ? s.transfers.SaveToUnit().ok : s.transfers.SaveToCard().ok;
    // Only internal-preset restores ask about readiness, and the note is printed after the
    // transfer, whatever its result.
    if (kind == qor::PresetFileKind::AllPresets && !s.transfers.unitWasReady())
        printMessage(QStringLiteral("qorctl: the unit never reported ready after the block preparation; the presets "
                                    "were sent, but may not have been taken"));
    // Success needs both a transfer that reports ok and no error from the ui since the count was
    // cleared.
    return ok && s.ui.errors == 0 ? ExitOk : ExitFailure;
}

// Internal presets only; a .qsm named here is turned away with a pointer to restore-card.
int runRestore(const CliOptions& options, const QStringList& args)
{
    return restore(options, args, qor::PresetFileKind::AllPresets, "restore [--force] FILE.qor");
}

// Card presets only; a .qor named here is turned away with a pointer to restore.
int runRestoreCard(const CliOptions& options, const QStringList& args)
{
    return restore(options, args, qor::PresetFileKind::CardPresets, "restore-card [--force] FILE.qsm");
}

} // namespace

QORCTL_COMMAND(identify, {"identify", "identify", "Find the unit and show its identification and software version",
                          "Searches ports 1 to 4, then the USB serial adapters (or only port N with -com N, only\n"
                          "the device with -com PATH) for the unit and prints the port,\n"
                          "the unit's identification text and its software version.\n",
                          &runIdentify});

QORCTL_COMMAND(backup, {"backup", "backup [--force] FILE.qor|FILE.qsm", "Read presets from the unit into a file",
                        "Reads from the unit only what goes into FILE, by its extension:\n"
                        "  .qor  the 100 internal presets (area header and 800 reads; no card), 12816 bytes\n"
                        "  .qsm  the smart card only (card present?, card header, holder name, 48 reads;\n"
                        "        nothing of the internal presets), 816 bytes\n"
                        "with the panel's checks and messages. An existing file is replaced only once the\n"
                        "new one is complete.\n"
                        "\n"
                        "Nothing is written, exit status 1, when the unit cannot be read, for .qsm without\n"
                        "a card, or when the data read has a wrong checksum or invalid presets (each one is\n"
                        "named, presets 1 to 50 included). --force writes such data as the panel takes it\n"
                        "over (invalid presets set to default, checksums recomputed), says so, exit status 0.\n",
                        &runBackup});

QORCTL_COMMAND(restore, {"restore", "restore [--force] FILE.qor", "Write a preset file to the unit's internal presets",
                         "Loads and checks the whole of FILE.qor, then saves the 100 presets to the unit's\n"
                         "preset memory (the unit must allow saving, see the configuration program).\n"
                         "A file that is refused, or has a wrong checksum or invalid presets (each named),\n"
                         "sends nothing: exit status 1. --force sends such a file as the panel takes it over\n"
                         "and says so. Exit status 1 also when any step of the transfer failed, including a\n"
                         "unit that never reported ready after the block preparation.\n"
                         "Smart-card files (.qsm) go to the card with restore-card.\n",
                         &runRestore});

QORCTL_COMMAND(restoreCard, {"restore-card", "restore-card [--force] FILE.qsm", "Write a smart-card preset file to the card",
                             "Loads and checks the whole of FILE.qsm, then writes the three card presets and the\n"
                             "holder name to the smart card in the unit (the card must be inserted and writing\n"
                             "allowed). A file that is refused, or has a wrong checksum or invalid presets (each\n"
                             "named), sends nothing: exit status 1; --force sends it as the panel takes it over.\n",
                             &runRestoreCard});

} // namespace qorctl
