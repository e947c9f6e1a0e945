// qorctl: command-line front end for scripted backups, restores and fleet work.
#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/QorctlManual.h"

#include "link/PortSearch.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

using namespace qorctl;

static void printUsage()
{
    qor::printInfo(manual(), qor::InfoRequest::Help);
}

static void printHelp(const Command& c)
{
    std::printf("usage: qorctl [-com N] %s\n\n%s", c.usage, c.help);
}

// The word as typed, bytes outside printable ASCII shown as \xHH.
static QString shownBytes(const QByteArray& raw)
{
    QString out;
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\')
            out += QLatin1Char(c);
        else
            out += QString::asprintf("\\x%02X", b);
    }
    return out;
}

int main(int argc, char** argv)
{
    // A write past the file-size limit (ulimit -f) then fails like a full disk, and the
    // failed save cleans up after itself instead of the program being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    // Every word must come back as the same bytes: a file name that does not would be
    // read or written under another name.
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (QFile::encodeName(QFile::decodeName(raw)) != raw) {
            printMessage(QStringLiteral("qorctl: \"%1\" is not text in the system's encoding; a file of that name "
                                        "cannot be used (rename it)")
                             .arg(shownBytes(raw)));
            return ExitUsage;
        }
    }
    QStringList words = app.arguments().mid(1);
    CliOptions options;

    // Global options come before the command word.
    while (!words.isEmpty() && words.first().startsWith(QLatin1Char('-'))) {
        const QString opt = words.takeFirst();
        if (const qor::InfoRequest info = qor::infoRequest(opt); info != qor::InfoRequest::None) {
            qor::printInfo(manual(), info);
            return ExitOk;
        }
        // The manual lists every global option; one it does not name is refused.
        if (!manual().hasOption(opt)) {
            printMessage(QStringLiteral("qorctl: unknown option %1").arg(opt));
            return ExitUsage;
        }
        if (opt == QLatin1String("-q")) {
            options.quiet = true;
        } else if (opt == QLatin1String("-v")) {
            options.verbose = true;
        } else if (opt == QLatin1String("-com") || opt == QLatin1String("--com")) {
            const QString port = words.isEmpty() ? QString() : words.takeFirst();
            if (!parseComArgument(port, options)) {
                printMessage(QStringLiteral("qorctl: -com needs a port number from 1 to 255 or a device path"));
                return ExitUsage;
            }
        } else {
            printMessage(QStringLiteral("qorctl: unknown option %1").arg(opt));
            return ExitUsage;
        }
    }
    if (words.isEmpty()) {
        printUsage();
        return ExitUsage;
    }
    const QString name = words.takeFirst();
    if (name == QLatin1String("help")) {
        if (words.isEmpty()) {
            printUsage();
            return ExitOk;
        }
        const Command* c = findCommand(words.first());
        if (!c) {
            printMessage(QStringLiteral("qorctl: unknown command %1").arg(words.first()));
            return ExitUsage;
        }
        printHelp(*c);
        return ExitOk;
    }
    const Command* command = findCommand(name);
    if (!command) {
        printMessage(QStringLiteral("qorctl: unknown command %1 (see qorctl --help)").arg(name));
        return ExitUsage;
    }
    if (words.contains(QLatin1String("--help")) || words.contains(QLatin1String("-h"))) {
        printHelp(*command);
        return ExitOk;
    }
    return command->run(options, words);
}
