// diff: which presets of two preset files differ, by number and name, and in which words.
#include "cli/Commands.h"
#include "cli/Output.h"

#include "presets/PresetDiff.h"

namespace qorctl {

namespace {

int runDiff(const CliOptions&, const QStringList& args)
{
    if (args.size() != 2) {
        printMessage(QStringLiteral("usage: qorctl diff FILE_A FILE_B"));
        return ExitUsage;
    }
    qor::PresetFileKind kind, kindB;
    if (!qor::presetFileKindFromName(args[0], kind) || !qor::presetFileKindFromName(args[1], kindB) || kind != kindB) {
        printMessage(QStringLiteral("qorctl: diff compares two files of one kind (.qor, .qsm or .qsp)"));
        return ExitUsage;
    }
    QByteArray a, b;
    const qint64 size = qor::presetFileSize(kind);
    for (int i = 0; i < 2; ++i) {
        if (!qor::readFileLimited(args[i], size, i == 0 ? a : b)) {
            printMessage(args[i] + QStringLiteral(": Error reading file.\nPath not existing or file has read protection enabled."));
            return ExitUsage;
        }
    }
    std::vector<qor::PresetDifference> diffs;
    QString error;
    if (!qor::DiffPresetFiles(a, b, kind, diffs, error)) {
        printMessage((a.size() != size ? args[0] : args[1]) + QStringLiteral(": ") + error);
        return ExitUsage;
    }
    for (const auto& d : diffs) {
        QString head = d.label;
        if (!d.nameA.isEmpty()) head += QStringLiteral(": %1 | %2").arg(d.nameA, d.nameB);
        printLine(head);
        for (const auto& f : d.fields) printLine(QStringLiteral("  ") + f);
    }
    return diffs.empty() ? ExitOk : ExitFailure;
}

} // namespace

QORCTL_COMMAND(diff, {"diff", "diff FILE_A FILE_B", "Show which presets of two preset files differ",
                      "Compares two preset files of the same kind (.qor, .qsm or .qsp) and lists each preset\n"
                      "that differs, by number (1-100, or A-C on the card) and name, with the fields and module\n"
                      "words that differ (values of A | B). Exit status 0 when the files are the same, 1 when\n"
                      "they differ, 2 when they cannot be compared.\n",
                      &runDiff});

} // namespace qorctl
