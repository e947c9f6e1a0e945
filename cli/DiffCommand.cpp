// diff: what differs between two preset files, in the editors' units or, with --raw, by word.
#include "cli/Commands.h"
#include "cli/Output.h"

#include "modules/PresetFileView.h"
#include "modules/UnitDiff.h"
#include "presets/PresetDiff.h"

namespace qorctl {

namespace {

int runDiff(const CliOptions&, const QStringList& words)
{
    QStringList args = words;
    // Every "--raw" is taken out wherever it stands, so "diff a.qor --raw b.qor" leaves exactly
    // the two paths; anything other than two remaining words ends with ExitUsage.
    const bool raw = args.removeAll(QStringLiteral("--raw")) > 0;
    if (args.size() != 2) {
        printMessage(QStringLiteral("usage: qorctl diff [--raw] FILE_A FILE_B"));
        return ExitUsage;
    }
    qor::PresetFileKind kind, kindB;
    // Both kinds come from the file names alone and must agree, so a .qor against a .qsm is
    // refused before either file is opened.
    if (!qor::presetFileKindFromName(args[0], kind) || !qor::presetFileKindFromName(args[1], kindB) || kind != kindB) {
        printMessage(QStringLiteral("qorctl: diff compares two files of one kind (.qor, .qsm or .qsp)"));
        return ExitUsage;
    }
    QByteArray a, b;
    QString error;
    // The same rule as every load: a file a restore would refuse is not compared either.
    for (int i = 0; i < 2; ++i) {
        // The loop reads the first path into a and the second into b; the first file that cannot
        // be read stops the command with ExitUsage, the "cannot be compared" status.
        if (!qor::modules::readPresetFile(args[i], kind, i == 0 ? a : b, error)) {
            printMessage(error);
            return ExitUsage;
        }
    }
    if (!raw) {
        const QStringList lines = qor::modules::unitDifferences(a, b, kind);
        for (const QString& line : lines) printLine(line);
        // Each line of unitDifferences is one difference in the editors' units, so an empty list
        // means the files agree and gives ExitOk; any line gives ExitFailure.
        return lines.isEmpty() ? ExitOk : ExitFailure;
    }
    std::vector<qor::PresetDifference> diffs;
    // A failure of the word-by-word comparison is reported like an unreadable file, with
    // ExitUsage.
    if (!qor::DiffPresetFiles(a, b, kind, diffs, error)) {
        printMessage(error);
        return ExitUsage;
    }
    for (const auto& d : diffs) {
        QString head = d.label;
        // The heading carries names only when the difference has them: with names "News" and
        // "Talk" it reads the label followed by ": News | Talk"; otherwise the label stands alone.
        if (!d.nameA.isEmpty()) head += QStringLiteral(": %1 | %2").arg(d.nameA, d.nameB);
        printLine(head);
        for (const auto& f : d.fields) printLine(QStringLiteral("  ") + f);
    }
    return diffs.empty() ? ExitOk : ExitFailure;
}

} // namespace

QORCTL_COMMAND(diff, {"diff", "diff [--raw] FILE_A FILE_B", "Show how the presets of two preset files differ",
                      "Compares two preset files of the same kind (.qor, .qsm or .qsp) and prints one line per\n"
                      "difference in the editors' units, labelled with the preset's number (1-100, or A-C on\n"
                      "the card) and name:\n"
                      "  12 \"News\": compressor ratio 4.0 : 1 -> 6.0 : 1\n"
                      "  12 \"News\": chain: expander moved from slot 4 to slot 7\n"
                      "  14 \"Talk\": chain: expander (slot 9) and compressor (slot 11) swapped\n"
                      "  3: name \"PRESET 3\" -> \"Morning\"\n"
                      "Chain slots count from 1 (the input); a chain change names every module that changed\n"
                      "places (swaps, a reversed range, modules moved elsewhere), not those that only shifted\n"
                      "along. With --raw, each differing preset is listed with\n"
                      "the fields and module words that differ (values of A | B). Exit status 0 when the files\n"
                      "are the same, 1 when they differ, 2 when they cannot be compared (files of different\n"
                      "kinds, or a file a load would refuse).\n",
                      &runDiff});

} // namespace qorctl
