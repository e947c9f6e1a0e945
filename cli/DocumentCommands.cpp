// show, export, import: preset files in the editors' own units, as text and as JSON documents.
#include "cli/Commands.h"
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
    if (!qor::presetFileKindFromName(path, kind)) {
        printMessage(path + QStringLiteral(": not a preset file (.qor, .qsm or .qsp)"));
        return false;
    }
    QString error;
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
    if (!readNamedPresetFile(args[0], kind, data)) return ExitFailure;
    const std::vector<qor::modules::PresetSlot> all = qor::modules::presetSlots(kind);
    std::vector<qor::modules::PresetSlot> chosen;
    for (const QString& n : args.mid(1)) {
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.number.compare(n, Qt::CaseInsensitive) == 0; });
        if (it == all.end() || kind == PresetFileKind::SinglePreset) {
            printMessage(QStringLiteral("qorctl: %1 is no preset of this file (%2)")
                             .arg(n, kind == PresetFileKind::AllPresets   ? QStringLiteral("1 to 100")
                                     : kind == PresetFileKind::CardPresets ? QStringLiteral("A, B or C")
                                                                           : QStringLiteral("it holds one preset")));
            return ExitUsage;
        }
        chosen.push_back(*it);
    }
    if (chosen.empty()) chosen = all;
    // What a load would complain of is said, and the presets are shown as they stand.
    const QStringList findings = qor::modules::presetFileFindings(data, kind);
    for (const QString& f : findings) printMessage(args[0] + QStringLiteral(": ") + f);
    if (kind == PresetFileKind::CardPresets) {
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
    if (!qor::replaceFile(args[1], qor::modules::exportPresetDocument(data, kind), &error)) {
        printMessage(args[1] + QStringLiteral(": ") + error);
        return ExitFailure;
    }
    return ExitOk;
}

int runImport(const CliOptions&, const QStringList& args)
{
    if (args.size() != 2) {
        printCommandUsage("import IN.json OUT.qor|OUT.qsm|OUT.qsp");
        return ExitUsage;
    }
    PresetFileKind kind;
    if (!qor::presetFileKindFromName(args[1], kind)) {
        printMessage(args[1] + QStringLiteral(": not a preset file (.qor, .qsm or .qsp)"));
        return ExitUsage;
    }
    QByteArray json;
    // Far larger than any document of 100 presets: a wrong file is not read whole.
    constexpr qint64 MaxDocument = 16 * 1024 * 1024;
    if (!qor::readFileLimited(args[0], MaxDocument, json)) {
        printMessage(args[0] + QStringLiteral(": Error reading file.\nPath not existing or file has read protection enabled."));
        return ExitFailure;
    }
    if (json.size() > MaxDocument) {
        printMessage(args[0] + QStringLiteral(": too large for a preset document"));
        return ExitFailure;
    }
    QByteArray file;
    QString error;
    if (!qor::modules::importPresetDocument(json, kind, file, error)) {
        printMessage(args[0] + QStringLiteral(": ") + error);
        return ExitFailure;
    }
    if (!qor::replaceFile(args[1], file, &error)) {
        printMessage(args[1] + QStringLiteral(": ") + error);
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

QORCTL_COMMAND(importDocument, {"import", "import IN.json OUT.qor|OUT.qsm|OUT.qsp",
                                "Make a preset file from a JSON document",
                                "Reads a document written by export (possibly edited) and writes the preset file it\n"
                                "describes. A knob takes \"raw\" when given, otherwise the position whose display text\n"
                                "equals \"text\". Any fault (unknown text, missing module, invalid chain, name over 18\n"
                                "characters, malformed JSON) is named with its place, and nothing is written.\n",
                                &runImport});

} // namespace qorctl
