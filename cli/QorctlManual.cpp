/*
 * Builds qorctl's manual page once and hands out that one copy. The global options come from a
 * fixed list, and the COMMANDS section is filled from the registered command table, sorted by
 * name. Before the manual is returned, the info options are added to the finished manual. Every
 * caller of manual() shares the same static object, so the command table must be complete before
 * the first call.
 */
#include "cli/QorctlManual.h"

#include "cli/Commands.h"

#include <algorithm>

namespace qorctl {

namespace {

// The options before the command word. main() accepts only what this list names.
std::vector<qor::ManualEntry> globalOptions()
{
    // The port option comes from the shared support code, so qorctl describes -com the same way
    // the other programs do; the rest are qorctl's own entries.
    return {
        qor::portOption(),
        {QStringLiteral("--com N|PATH"), QStringLiteral("the same as -com")},
        {QStringLiteral("-q"), QStringLiteral("no progress bar")},
        {QStringLiteral("-v"), QStringLiteral("when no unit is found, the port search's log before the one line that\n"
                                              "says why")},
        {QStringLiteral("COMMAND --help"), QStringLiteral("a command's own help (also: help COMMAND)")},
    };
}

qor::ManualSection commandSection()
{
    // Works on a local copy, so sorting it leaves the command table's own order untouched.
    std::vector<Command> sorted = commands();
    // Sorts by command name rather than by the order the commands registered in, so the page's
    // order stays stable whichever file registers first.
    std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) {
        return QLatin1String(a.name) < QLatin1String(b.name);
    });
    // The title, an empty second field and the entries list, which the loop below fills.
    qor::ManualSection s{QStringLiteral("COMMANDS"), {}, {}};
    for (const Command& c : sorted)
        s.entries.push_back({QString::fromLatin1(c.usage), QString::fromLatin1(c.summary), QString::fromUtf8(c.help)});
    // Added after the sort, so help always comes last, whatever its name would sort to.
    s.entries.push_back({QStringLiteral("help [COMMAND]"), QStringLiteral("the usage and these texts, or a command's own")});
    return s;
}

qor::ProgramManual build()
{
    // The fields in order: the program name, the one-line purpose, the synopsis lines, the
    // description, the global options, the sections and the see-also pages.
    qor::ProgramManual m{
        QStringLiteral("qorctl"),
        QStringLiteral("command line for the QOR digital: backup, restore, configuration, firmware, recall"),
        {QStringLiteral("[-com N|PATH] [-q] [-v] COMMAND [ARGS...]"), QStringLiteral("COMMAND --help"),
         QStringLiteral("--version")},
        QStringLiteral("Does from a script what the remote panel and the configuration program do by hand:\n"
                       "presets to and from files, the configuration record, firmware updates, playing a\n"
                       "preset and asking what plays. Without -com the unit is looked for on ports 1 to 4,\n"
                       "then on the USB serial adapters. Messages go to stderr, results to stdout.\n"),
        globalOptions(),
        {
            commandSection(),
            {QStringLiteral("EXIT STATUS"),
             {},
             {
                 {QStringLiteral("0"), QStringLiteral("done: the unit acknowledged everything, or the file was written")},
                 {QStringLiteral("1"),
                  QStringLiteral("failed: no unit, a refused or lost frame, a refused file (a message says which);\n"
                                 "for diff: the files differ")},
                 {QStringLiteral("2"), QStringLiteral("a wrong command line (for diff: files that cannot be compared)")},
             }},
            {QStringLiteral("ENVIRONMENT"),
             {},
             {
                 qor::portDirVariable(),
                 {QStringLiteral("QOR_TOKEN_RULE"),
                  QStringLiteral("abort: end at once on a frame sent outside a session (for tests);\n"
                                 "refuse (the default): refuse that frame")},
             }},
            {QStringLiteral("FILES"),
             {},
             {
                 {QStringLiteral("*.qor"), QStringLiteral("the 100 internal presets (12816 bytes)")},
                 {QStringLiteral("*.qsm"), QStringLiteral("the smart card's three presets and holder name (816 bytes)")},
                 {QStringLiteral("*.qsp"), QStringLiteral("a single preset")},
                 {QStringLiteral("*.tlq"), QStringLiteral("a configuration record (config-read, config-write, config-show)")},
                 {QStringLiteral("*.json"), QStringLiteral("a preset file as a readable document (export, import)")},
                 {QStringLiteral("/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, /dev/serial/by-id/*"),
                  QStringLiteral("the serial ports looked at; reading and writing them needs the dialout group")},
             }},
        },
        {QStringLiteral("qorsim(1)"), QStringLiteral("Qorremote(1)"), QStringLiteral("Tlq(1)")},
    };
    // Runs after the whole manual is built, so the info options join the option list that is
    // already there.
    qor::addInfoOptions(m, qor::Windows::None);
    return m;
}

} // namespace

const qor::ProgramManual& manual()
{
    // A function-local static is built on the first call, and C++ makes that first build happen
    // once even with several threads; later calls return the same object for the rest of the
    // program.
    static const qor::ProgramManual m = build();
    return m;
}

} // namespace qorctl
