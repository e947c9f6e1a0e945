#pragma once
// qorctl's command table. Each command lives in its own file and adds itself with one line:
//
//   QORCTL_COMMAND(configRead, {"config-read", "config-read FILE.tlq", "Read the configuration from the unit",
//                               "Long help text...\n", &runConfigRead});
//
// The run function gets the global options and the words after the command name; it writes
// messages to stderr (cli/Output.h) and returns the exit status (0 = success).
#include <QStringList>

#include <vector>

namespace qorctl {

enum ExitStatus { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

struct CliOptions {
    int com = 0;        // port number from -com N; 0 = search ports 1 to 4 and USB adapters
    QString device;     // device path from -com PATH, instead of a number
    bool quiet = false; // -q: no progress bar
    bool verbose = false; // -v: the port search's log when it finds no unit
};

struct Command {
    const char* name;     // word on the command line
    const char* usage;    // e.g. "backup FILE"
    const char* summary;  // one line for the command list
    const char* help;     // full text for `qorctl COMMAND --help`
    int (*run)(const CliOptions& options, const QStringList& args);
};

// Adds a command; returns true so it can initialise a static.
bool registerCommand(const Command& command);
// All commands in registration order (sorted by name when listed).
const std::vector<Command>& commands();
const Command* findCommand(const QString& name);

} // namespace qorctl

#define QORCTL_COMMAND(id, ...) \
    [[maybe_unused]] static const bool qorctl_registered_##id = ::qorctl::registerCommand(::qorctl::Command __VA_ARGS__)
