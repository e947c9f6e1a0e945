/*
 * Prints a command's usage line and checks that an argument list is one file name.
 */
#include "cli/Usage.h"

#include "cli/Output.h"

namespace qorctl {

void printCommandUsage(const char* usage)
{
    printMessage(QStringLiteral("usage: qorctl [-com N] %1").arg(QLatin1String(usage)));
}

bool oneFileArgument(const QStringList& args, const char* usage, FileWord word)
{
    // With NotOption, a lone "-x" fails and prints the usage line.
    if (args.size() == 1 && (word == FileWord::Any || !args.first().startsWith(QLatin1Char('-'))))
        return true;
    printCommandUsage(usage);
    return false;
}

} // namespace qorctl
