#pragma once
// A program's manual, written once: --help prints it as plain text, --help-man as a
// man(7) page, which the build installs in section 1. Texts break their lines with '\n';
// an empty line starts a new paragraph and a line that begins with a space keeps its
// place (examples, small tables).
#include <QString>
#include <QStringList>

#include <vector>

namespace qor {

// A tagged paragraph: an option with its value, a command, a variable, a file.
struct ManualEntry {
    QString tag;  // as typed: "--port N", "-com N|PATH", "QOR_PORT_DIR"
    QString text;
    QString more = {}; // only in the manual page: a command's full help, where --help lists it in a line
};

struct ManualSection {
    QString title;  // "COMMANDS", "EXIT STATUS", ... (upper case)
    QString text;   // paragraphs before the entries
    std::vector<ManualEntry> entries = {};
};

struct ProgramManual {
    QString program;      // "qorctl"
    QString summary;      // the NAME line after the dash
    QStringList synopsis; // each a line after the program's name
    QString description;
    std::vector<ManualEntry> options;
    std::vector<ManualSection> sections; // after OPTIONS, in this order
    QStringList seeAlso;                 // "qorsim(1)"

    // True when `word` is an option named by a tag, in OPTIONS or in a later section:
    // "--port" of "--port N", "-h" and "--help" of "-h, --help".
    bool hasOption(const QString& word) const;
};

// Appends the options every program has: -h/--help, --version, --help-man. A windowed
// program says that they end without opening a window.
enum class Windows { None, Opened };
void addInfoOptions(ProgramManual& manual, Windows windows);

// What every program that opens the unit's port says of choosing it: the option
// "-com N|PATH" and the variable QOR_PORT_DIR.
ManualEntry portOption();
ManualEntry portDirVariable();

// "usage: ..." and everything else, for --help on stdout.
QString helpText(const ProgramManual& manual);
// The same texts as a man(7) page; `version` goes into the page's footer.
QString manPage(const ProgramManual& manual, const QString& version);
// "qorctl 1.0.0.1": the version this program was built as.
QString versionLine(const QString& program);

// The words every program answers alike, and then ends: --help and -h, --version, and
// --help-man for the build.
enum class InfoRequest { None, Help, Version, ManPage };
InfoRequest infoRequest(const QString& word);
// Prints the text asked for on stdout.
void printInfo(const ProgramManual& manual, InfoRequest request);

} // namespace qor
