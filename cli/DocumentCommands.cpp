// show, export, import: preset files in the editors' own units, as text and as JSON documents.
#include "cli/Commands.h"
#include "link/UnitTexts.h"
#include "cli/Output.h"
#include "cli/Usage.h"

#include "modules/PresetDocument.h"
#include "modules/PresetFileView.h"
#include "modules/PresetText.h"
#include "support/ReplaceFile.h"

#include <QFile>

namespace qorctl {

namespace {

using qor::PresetFileKind;

// A preset file named by its extension, read by the rule every load uses.
bool readNamedPresetFile(const QString& path, PresetFileKind& kind, QByteArray& data)
{
    // The kind comes from the extension alone; an unknown extension is reported here and each
    // caller turns false into its own exit status.
    if (!qor::presetFileKindFromName(path, kind)) {
        printMessage(path + QStringLiteral(": not a preset file (.qor, .qsm or .qsp)"));
        return false;
    }
    QString error;
    // readPresetFile is the read every load uses, so a file it refuses is neither shown nor
    // exported; its error text is printed as it comes.
    if (!qor::modules::readPresetFile(path, kind, data, error)) {
        printMessage(error);
        return false;
    }
    return true;
}

int runShow(const CliOptions&, const QStringList& args)
{
    if (args.isEmpty()) {
        printCommandUsage("show FILE [N...]");
        return ExitUsage;
    }
    PresetFileKind kind;
    QByteArray data;
    // Unlike diff, an unreadable or unrecognised file gives ExitFailure here, not ExitUsage.
    if (!readNamedPresetFile(args[0], kind, data)) return ExitFailure;
    const std::vector<qor::modules::PresetSlot> all = qor::modules::presetSlots(kind);
    std::vector<qor::modules::PresetSlot> chosen;
    for (const QString& n : args.mid(1)) {
        // Numbers match without regard to case, so "b" picks card preset B; slots are added in the
        // order given, and a repeated N is shown twice.
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.number.compare(n, Qt::CaseInsensitive) == 0; });
        // A single-preset file has only one slot, so any N at all is refused; the message names
        // the numbers valid for the file's kind.
        if (it == all.end() || kind == PresetFileKind::SinglePreset) {
            printMessage(QStringLiteral("qorctl: %1 is no preset of this file (%2)")
                             .arg(n, kind == PresetFileKind::AllPresets   ? QStringLiteral("1 to 100")
                                     : kind == PresetFileKind::CardPresets ? QStringLiteral("A, B or C")
                                                                           : QStringLiteral("it holds one preset")));
            return ExitUsage;
        }
        chosen.push_back(*it);
    }
    // When no N is given, every slot of the file is shown.
    if (chosen.empty()) chosen = all;
    // What a load would complain of is said, and the presets are shown as they stand.
    const QStringList findings = qor::modules::presetFileFindings(data, kind);
    // Findings go to stderr with the path in front, yet the presets are still shown; the findings
    // only turn the exit status into ExitFailure at the end.
    for (const QString& f : findings) printMessage(args[0] + QStringLiteral(": ") + f);
    if (kind == PresetFileKind::CardPresets) {
        // The card file's holder name follows the area header: at most HolderNameBytes bytes from
        // offset AreaHeader::Size, cut at the first zero byte by qstrnlen, then quoted.
        const char* holder = data.constData() + qor::AreaHeader::Size;
        printLine(QStringLiteral("holder ") +
                  qor::quotedName(std::string(holder, qstrnlen(holder, qor::HolderNameBytes))));
    }
    for (const auto& s : chosen)
        for (const QString& line : qor::modules::presetText(s, qor::modules::recordAt(data, s.offset))) printLine(line);
    return findings.isEmpty() ? ExitOk : ExitFailure;
}

int runExport(const CliOptions&, const QStringList& args)
{
    if (args.size() != 2) {
        printCommandUsage("export FILE OUT.json");
        return ExitUsage;
    }
    PresetFileKind kind;
    QByteArray data;
    if (!readNamedPresetFile(args[0], kind, data)) return ExitFailure;
    // A document of damaged data would give back a different, sound-looking file.
    const QStringList findings = qor::modules::presetFileFindings(data, kind);
    if (!findings.isEmpty()) {
        for (const QString& f : findings) printMessage(args[0] + QStringLiteral(": ") + f);
        return ExitFailure;
    }
    QString error;
    // The document is built in memory and handed whole to replaceFile; a write error is printed
    // after the output path.
    if (!qor::replaceFile(args[1], qor::modules::exportPresetDocument(data, kind), &error)) {
        printMessage(args[1] + QStringLiteral(": ") + error);
        return ExitFailure;
    }
    return ExitOk;
}

int runImport(const CliOptions&, const QStringList& words)
{
    // import IN.json OUT, or import --into FILE IN.json: only the presets the document gives change in FILE.
    QStringList args = words;
    QString into;
    // Only the first "--into" is taken, and only when a word follows it; both words are removed.
    // Example: "import --into a.qor doc.json" leaves into = "a.qor" and args = ["doc.json"].
    const qsizetype at = args.indexOf(QStringLiteral("--into"));
    if (at >= 0 && at + 1 < args.size()) {
        into = args[at + 1];
        args.remove(at, 2);
    }
    // A second "--into", or one left at the end without a file, is still among the words and makes
    // this a usage error; otherwise two words are needed without --into and one with it.
    if ((into.isEmpty() && args.size() != 2) || (!into.isEmpty() && args.size() != 1) || args.contains(QStringLiteral("--into"))) {
        printCommandUsage("import IN.json OUT.qor|OUT.qsm|OUT.qsp, or import --into FILE IN.json");
        return ExitUsage;
    }
    // The target's extension decides the kind in both forms: OUT when a document is imported, FILE
    // when it is merged into.
    const QString out = into.isEmpty() ? args[1] : into;
    PresetFileKind kind;
    if (!qor::presetFileKindFromName(out, kind)) {
        printMessage(out + QStringLiteral(": not a preset file (.qor, .qsm or .qsp)"));
        return ExitUsage;
    }
    QByteArray base;
    if (!into.isEmpty()) {
        // The file merged into must be sound, or the presets left alone would change too.
        QString error;
        if (!qor::modules::readPresetFile(into, kind, base, error)) {
            printMessage(error);
            return ExitFailure;
        }
        // Only the first presetFileSize(kind) bytes are kept as the base, and the findings check
        // runs on exactly those bytes.
        base = base.left(qor::presetFileSize(kind));
        const QStringList findings = qor::modules::presetFileFindings(base, kind);
        if (!findings.isEmpty()) {
            for (const QString& f : findings) printMessage(into + QStringLiteral(": ") + f);
            return ExitFailure;
        }
    }
    QByteArray json;
    // Far larger than any document of 100 presets: a wrong file is not read whole.
    constexpr qint64 MaxDocument = 16 * 1024 * 1024;
    // The read is bounded by MaxDocument; a file that cannot be read gets the common read-error
    // text.
    if (!qor::readFileLimited(args[0], MaxDocument, json)) {
        printMessage(args[0] + QStringLiteral(": ") + unittext::errorReadingFile());
        return ExitFailure;
    }
    // A document longer than the limit is refused here with its own message, before any parsing.
    if (json.size() > MaxDocument) {
        printMessage(args[0] + QStringLiteral(": too large for a preset document"));
        return ExitFailure;
    }
    QByteArray file;
    QString error;
    QStringList notes;
    // Either call fills file on success; on failure error names the fault, and the command ends
    // before out is written.
    const bool ok = into.isEmpty() ? qor::modules::importPresetDocument(json, kind, file, error, &notes)
                                   : qor::modules::mergePresetDocument(json, kind, base, file, error, &notes);
    if (!ok) {
        printMessage(args[0] + QStringLiteral(": ") + error);
        return ExitFailure;
    }
    // Notes do not stop the import: each is printed to stderr with the document's path, and the
    // file is still written.
    for (const QString& note : notes) printMessage(args[0] + QStringLiteral(": ") + note);
    // Nothing reaches the target before this point, so any earlier fault leaves an existing file
    // as it was.
    if (!qor::replaceFile(out, file, &error)) {
        printMessage(out + QStringLiteral(": ") + error);
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace

QORCTL_COMMAND(show, {"show", "show FILE [N...]", "Show presets of a file in the editors' units",
                      "Prints each preset of FILE (.qor, .qsm or .qsp), or only the numbers N given (1-100,\n"
                      "or A-C for a .qsm): number, name, the chain in order, and per module on/off and every\n"
                      "knob's text as its editor shows it. Exit status 1 when the file has a wrong checksum or\n"
                      "an invalid preset (each named on stderr).\n",
                      &runShow});

QORCTL_COMMAND(exportDocument, {"export", "export FILE OUT.json", "Write a preset file as a readable JSON document",
                                "Writes every preset of FILE (.qor, .qsm or .qsp) into OUT.json in the editors' units,\n"
                                "with everything else the file holds, so that import gives the same file back byte for\n"
                                "byte. A file with a wrong checksum or an invalid preset is refused.\n",
                                &runExport});

QORCTL_COMMAND(importDocument, {"import", "import IN.json OUT.qor|OUT.qsm|OUT.qsp, or import --into FILE IN.json",
                                "Make a preset file from a JSON document",
                                "Reads a document written by export (possibly edited) and writes the preset file it\n"
                                "describes. A knob's text is read as its editor shows it, spelt freely (\"4:1\", \"+3 dB\",\n"
                                "\"3dB\"); \"raw\" is needed only where two values show alike. Where both are given and\n"
                                "disagree, the text is taken and a note says so. With --into FILE the document may hold\n"
                                "only some presets: they replace the presets of FILE with the same numbers, the rest of\n"
                                "FILE stays. Any fault (unknown text, a value between two steps, missing module, invalid\n"
                                "chain, name over 18 characters, malformed JSON) is named with its place, and nothing is\n"
                                "written.\n",
                                &runImport});

} // namespace qorctl
