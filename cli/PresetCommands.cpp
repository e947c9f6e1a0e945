// identify, backup, restore, restore-card: the preset transfers of the remote panel, scripted.
#include "cli/CliTransferUi.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/UnitConnection.h"
#include "cli/Usage.h"

#include "link/LinkLost.h"
#include "link/Commands.h"
#include "presets/PresetTransfers.h"

namespace qorctl {

namespace {

// The preset store of one command, on an opened unit.
struct Session {
    explicit Session(const CliOptions& o) : ui(!o.quiet) {}
    UnitConnection unit;
    qor::PresetMemory memory;
    CliTransferUi ui;
    qor::UnitOperations ops{unit.gate, memory, ui};
    qor::PresetTransfers transfers{ops};
};

int runIdentify(const CliOptions& options, const QStringList& args)
{
    if (!args.isEmpty()) {
        printCommandUsage("identify");
        return ExitUsage;
    }
    UnitConnection unit;
    if (!unit.open(options)) return ExitFailure;
    printLine(QStringLiteral("%1: %2").arg(unit.comm.portLabel(), unit.identity));
    SendUntil(unit.gate, Cmd::single(Cmd::GetVersion), Cmd::GetVersionTries, TComm::Answered);
    if (unit.comm.State != TComm::Answered || unit.comm.EmpfAnz != 2) {
        printMessage(unit.comm.lost() ? linkLostText() : QStringLiteral("Error reading from QOR."));
        return ExitFailure;
    }
    const uint8_t* v = unit.comm.rxBuffer();
    printLine(QString::asprintf("QOR digital Software %x.%02x", v[0], v[1]));
    return ExitOk;
}

int runBackup(const CliOptions& options, const QStringList& args)
{
    if (!oneFileArgument(args, "backup FILE.qor|FILE.qsm")) return ExitUsage;
    qor::PresetFileKind kind;
    if (!qor::presetFileKindFromName(args[0], kind) || kind == qor::PresetFileKind::SinglePreset) {
        printMessage(QStringLiteral("qorctl: backup writes .qor (internal presets) or .qsm (smart card) files"));
        return ExitUsage;
    }
    Session s(options);
    if (!s.unit.open(options)) return ExitFailure;
    s.transfers.LoadFromUnit();
    // Only the part that goes into the file decides: a card problem does not fail a .qor backup.
    bool taken, clean;
    if (kind == qor::PresetFileKind::AllPresets) {
        taken = s.transfers.internalTakenOver();
        clean = s.transfers.internalFindings().clean();
    } else {
        taken = s.transfers.cardTakenOver();
        clean = s.transfers.cardFindings().clean();
        if (!taken && s.transfers.internalTakenOver() && s.ui.errors == 0)
            printMessage(QStringLiteral("Smartcard not present.\nPlease insert card and try again."));
    }
    if (!taken) return ExitFailure;
    // Headers stay as read and checksums are recomputed, so data written by the programs
    // comes out byte for byte. Data the checks found fault with is written as loaded (invalid
    // presets replaced), and the command still fails.
    if (!s.transfers.SaveFile(args[0], kind)) return ExitFailure;
    return clean ? ExitOk : ExitFailure;
}

int restore(const CliOptions& options, const QStringList& args, qor::PresetFileKind kind, const char* usage)
{
    if (!oneFileArgument(args, usage)) return ExitUsage;
    qor::PresetFileKind named;
    if (!qor::presetFileKindFromName(args[0], named) || named != kind) {
        printCommandUsage(usage);
        return ExitUsage;
    }
    Session s(options);
    // The file first: a file that is refused, or whose checksum is wrong, never reaches the unit.
    if (!s.transfers.LoadFile(args[0], kind) || s.ui.errors) return ExitFailure;
    if (!s.unit.open(options)) return ExitFailure;
    const bool ok = kind == qor::PresetFileKind::AllPresets ? s.transfers.SaveToUnit() : s.transfers.SaveToCard();
    return ok && s.ui.errors == 0 ? ExitOk : ExitFailure;
}

int runRestore(const CliOptions& options, const QStringList& args)
{
    return restore(options, args, qor::PresetFileKind::AllPresets, "restore FILE.qor");
}

int runRestoreCard(const CliOptions& options, const QStringList& args)
{
    return restore(options, args, qor::PresetFileKind::CardPresets, "restore-card FILE.qsm");
}

} // namespace

QORCTL_COMMAND(identify, {"identify", "identify", "Find the unit and show its identification and software version",
                          "Searches ports 1 to 4, then the USB serial adapters (or only port N with -com N, only\n"
                          "the device with -com PATH) for the unit and prints the port,\n"
                          "the unit's identification text and its software version.\n",
                          &runIdentify});

QORCTL_COMMAND(backup, {"backup", "backup FILE.qor|FILE.qsm", "Read presets from the unit into a file",
                        "Reads the 100 internal presets and the smart card from the unit, then writes FILE by\n"
                        "its extension: .qor all internal presets (12816 bytes), .qsm the smart-card presets\n"
                        "(816 bytes). An existing file is replaced only once the new one is complete.\n"
                        "Fails without writing when the unit cannot be read, or for .qsm without a card.\n",
                        &runBackup});

QORCTL_COMMAND(restore, {"restore", "restore FILE.qor", "Write a preset file to the unit's internal presets",
                         "Loads FILE.qor, checks it, and saves the 100 presets to the unit's preset memory\n"
                         "(the unit must allow saving, see the configuration program). A file that is refused\n"
                         "or has a wrong checksum is not written.\n",
                         &runRestore});

QORCTL_COMMAND(restoreCard, {"restore-card", "restore-card FILE.qsm", "Write a smart-card preset file to the card",
                             "Loads FILE.qsm, checks it, and writes the three card presets and the holder name to\n"
                             "the smart card in the unit (the card must be inserted and writing allowed).\n",
                             &runRestoreCard});

} // namespace qorctl
