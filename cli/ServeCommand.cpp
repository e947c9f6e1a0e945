// serve: holds the unit's port without a window for studio automation. Keeps the line alive,
// finds the unit again after a pulled cable, and takes recall and status requests on the
// port's local control socket and, with --listen, over TCP.
#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Usage.h"

#include "control/ControlServer.h"
#include "control/EndOnSignal.h"
#include "control/TokenFile.h"
#include "control/UnitRouter.h"
#include "facility/ServedUnit.h"

#include <QCoreApplication>

namespace qorctl {

namespace {

const char* const kServeUsage = "serve [--unit NAME=DEV ...] [--listen HOST:PORT [--token-file FILE]]";

// Lines of several units start with the unit's name.
bool g_named = false;

void log(const QString& line)
{
    printMessage(QStringLiteral("qorctl serve: ") + line);
}

void logUnit(const QString& unit, const QString& line)
{
    log(g_named ? unit + QStringLiteral(": ") + line : line);
}

// What the link reports by itself (a device server's flood) reads like the service's own lines.
void logQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg) return;
    log(text);
}

struct UnitArgument {
    QString name;
    QStringList searchArgs;
};

// NAME=DEV, DEV as -com takes it.
bool parseUnitArgument(const QString& text, std::vector<UnitArgument>& units, QString* error)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? QString() : text.left(eq);
    if (eq < 0 || !qor::control::validUnitName(name)) {
        *error = QStringLiteral("--unit %1: NAME=DEV, NAME 1 to 32 of A-Z, a-z, 0-9, '.', '_', '-'").arg(text);
        return false;
    }
    CliOptions port;
    if (!parseComArgument(text.mid(eq + 1), port)) {
        *error = QStringLiteral("--unit %1: DEV is a port number from 1 to 255, COMn, a device path or tcp://HOST:PORT")
                     .arg(text);
        return false;
    }
    for (const UnitArgument& u : units)
        if (u.name == name) {
            *error = QStringLiteral("--unit %1: the name %2 is given twice").arg(text, name);
            return false;
        }
    units.push_back({name, searchArguments(port)});
    return true;
}

// A unit whose port another program holds (a running panel): made reachable through that
// program's control socket. None yet: such a unit is left out of the service.
std::unique_ptr<qor::facility::UnitAccess> heldUnit(const UnitArgument&)
{
    return nullptr;
}

int runServe(const CliOptions& options, const QStringList& args)
{
    QString listen, tokenFile;
    std::vector<UnitArgument> unitArgs;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--listen") && i + 1 < args.size()) {
            listen = args[++i];
        } else if (args[i] == QLatin1String("--token-file") && i + 1 < args.size()) {
            tokenFile = args[++i];
        } else if (args[i] == QLatin1String("--unit") && i + 1 < args.size()) {
            QString error;
            if (!parseUnitArgument(args[++i], unitArgs, &error)) {
                printMessage(QStringLiteral("qorctl: serve: ") + error);
                return ExitUsage;
            }
        } else {
            printCommandUsage(kServeUsage);
            return ExitUsage;
        }
    }
    QHostAddress address;
    quint16 port = 0;
    QByteArray token;
    if (!listen.isEmpty()) {
        QString error;
        if (!qor::control::parseListenAddress(listen, &address, &port, &error)) {
            printMessage(QStringLiteral("qorctl: serve: --listen: ") + error);
            return ExitUsage;
        }
        if (!tokenFile.isEmpty()) {
            const qor::control::TokenFile read = qor::control::readTokenFile(tokenFile);
            if (read.token.isEmpty()) {
                printMessage(QStringLiteral("qorctl: serve: ") + read.error);
                return ExitFailure;
            }
            token = read.token;
        }
        if (!address.isLoopback() && token.isEmpty()) {
            printMessage(QStringLiteral("qorctl: serve: %1 is not a loopback address: listening there needs --token-file")
                             .arg(address.toString()));
            return ExitUsage;
        }
    } else if (!tokenFile.isEmpty()) {
        printMessage(QStringLiteral("qorctl: serve: --token-file goes with --listen"));
        return ExitUsage;
    }
    // Without --unit: the one unit of -com, or the one the search finds.
    const bool several = unitArgs.size() > 1;
    if (unitArgs.empty())
        unitArgs.push_back({QStringLiteral("unit"), searchArguments(options)});
    g_named = several;

    qInstallMessageHandler(logQtMessage);
    // SIGTERM (systemd stop) and SIGINT end the service cleanly: the socket files go. Caught from
    // before the sockets are made; taken up once the event loop runs.
    qor::control::EndOnSignal endOnSignal;
    QObject::connect(&endOnSignal, &qor::control::EndOnSignal::caught, [](int) { QCoreApplication::quit(); });

    // Each unit in a thread of its own, all searched at once.
    std::vector<std::unique_ptr<qor::facility::ServedUnit>> served;
    int searching = 0;
    struct Outcome {
        bool found = false;
        QString heldElsewhere;
        bool socketServed = false;
    };
    std::vector<Outcome> outcomes(unitArgs.size());
    for (size_t i = 0; i < unitArgs.size(); ++i) {
        qor::facility::UnitSetup setup;
        setup.name = unitArgs[i].name;
        setup.searchArgs = unitArgs[i].searchArgs;
        auto unit = std::make_unique<qor::facility::ServedUnit>(setup);
        const QString name = setup.name;
        QObject::connect(unit.get(), &qor::facility::ServedUnit::logged, [name](const QString& line) { logUnit(name, line); });
        QObject::connect(unit.get(), &qor::facility::ServedUnit::started,
                         [&outcomes, &searching, i](bool found, const QString& held, bool socket) {
                             outcomes[i] = {found, held, socket};
                             if (--searching == 0) QCoreApplication::quit();
                         });
        ++searching;
        unit->start();
        served.push_back(std::move(unit));
    }
    QCoreApplication::exec();
    if (searching > 0) {  // stopped during the search
        log(QStringLiteral("stopped"));
        return ExitOk;
    }

    std::vector<std::unique_ptr<qor::facility::UnitAccess>> held;
    qor::control::UnitRouter router;
    router.requireNames = several;
    for (size_t i = 0; i < served.size(); ++i) {
        const Outcome& o = outcomes[i];
        if (!o.heldElsewhere.isEmpty()) {
            // A port another program holds stays held: looking again every second would only
            // hide that the unit is served elsewhere.
            if (!several) {
                printMessage(QStringLiteral("qorctl: serve: ") + o.heldElsewhere);
                return ExitFailure;
            }
            if (auto other = heldUnit(unitArgs[i])) {
                held.push_back(std::move(other));
                continue;
            }
            logUnit(unitArgs[i].name, o.heldElsewhere + QStringLiteral(" Not served here."));
            served[i].reset();
            continue;
        }
        if (!o.socketServed && !several)
            return ExitFailure;
        router.add(unitArgs[i].name, served[i].get());
    }
    if (router.names().isEmpty()) {
        printMessage(QStringLiteral("qorctl: serve: no unit to serve"));
        return ExitFailure;
    }

    qor::control::ControlServer server(router);
    server.namedRequests = true;
    QObject::connect(&server, &qor::control::ControlServer::logged, [](const QString& line) { log(line); });
    if (!listen.isEmpty()) {
        QString error;
        if (!server.listenTcp(address, port, token, &error)) {
            printMessage(QStringLiteral("qorctl: serve: ") + error);
            return ExitFailure;
        }
        log(QStringLiteral("listening on %1:%2%3")
                .arg(address.toString())
                .arg(server.tcpPort())
                .arg(token.isEmpty() ? QStringLiteral(" without a token: every local user and every web page a local "
                                                      "browser shows can send it requests (see --token-file)")
                                     : QStringLiteral(" (AUTH required)")));
    }

    QCoreApplication::exec();
    log(QStringLiteral("stopped"));
    return ExitOk;
}

} // namespace

QORCTL_COMMAND(serve, {"serve", kServeUsage, "Hold the unit's port for studio automation",
                       "Opens the unit's port and keeps it: the keep-alive runs, and after a pulled cable the\n"
                       "unit is looked for again once a second. Meanwhile `qorctl recall` and `qorctl status`\n"
                       "(same -com) are answered through this service, one request at a time.\n"
                       "\n"
                       "  --unit NAME=DEV      serve this unit (repeatable): DEV as -com takes it (a port\n"
                       "                       number, COMn, a device path, tcp://HOST:PORT), NAME 1 to 32 of\n"
                       "                       A-Z a-z 0-9 . _ -. Each unit has its own session, local socket\n"
                       "                       and thread; a unit whose port another program holds is left\n"
                       "                       out. Without it: one unit named \"unit\", from -com or the search.\n"
                       "  --listen HOST:PORT   also take requests over TCP, one line each:\n"
                       "                         RECALL 12  ->  OK 12 News\n"
                       "                         STATUS     ->  OK <one line>\n"
                       "                         RECALL NAME 12, STATUS NAME: the unit of that name\n"
                       "                         (needed with several units)\n"
                       "                         anything else -> ERR <reason>\n"
                       "                       HOST must be a loopback address (127.0.0.1, ::1) unless\n"
                       "  --token-file FILE    is given: then each client first sends AUTH <token>, the\n"
                       "                       token being the first line of FILE (16 to 123 printable\n"
                       "                       characters; FILE not readable by other users). A loopback\n"
                       "                       port is open to every local user and to web pages in a\n"
                       "                       local browser: give a token there too.\n"
                       "A connection whose first line is not a request (or not the right AUTH) is closed\n"
                       "unrun. Lines are limited to 128 characters; a client that does not send a request\n"
                       "within 5 s, or a complete one for 30 s, is closed, as is one that does not read its\n"
                       "answers; at most 16 TCP clients (8 from one address) and 16 local ones are served.\n"
                       "A wrong token is answered ever later. Every request is logged on stderr with its\n"
                       "source and result.\n"
                       "Runs until stopped (SIGTERM, Ctrl+C).\n",
                       &runServe});

} // namespace qorctl
