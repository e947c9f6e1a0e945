// serve: holds the unit's port without a window for studio automation. Keeps the line alive,
// finds the unit again after a pulled cable, and takes recall and status requests on the
// port's local control socket and, with --listen, over TCP.
#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/ServeHttp.h"
#include "cli/Usage.h"

#include "control/AuditLog.h"
#include "control/ControlServer.h"
#include "control/EndOnSignal.h"
#include "control/TokenTable.h"
#include "control/UnitRouter.h"
#include "facility/ServedUnit.h"
#include "facility/UnitSlot.h"
#include "link/Port.h"
#include "link/PortHolder.h"
#include "presets/PresetRecall.h"

#include <QCoreApplication>

namespace qorctl {

namespace {

// The options of the page, TLS and the audit log are in the help's list below.
const char* const kServeUsage = "serve [--unit NAME=DEV ...] [--listen|--http HOST:PORT] [--token-file FILE]";

// Lines of several units start with the unit's name.
bool g_named = false;

// Every line the service writes goes to stderr through printMessage, with the same prefix, so the
// Qt messages sent here by logQtMessage read the same way.
void log(const QString& line)
{
    printMessage(QStringLiteral("qorctl serve: ") + line);
}

void logUnit(const QString& unit, const QString& line)
{
    // g_named is set once in runServe, before any unit starts. With one unit the lines carry no
    // unit name; with several, each line starts with the unit's name.
    log(g_named ? unit + QStringLiteral(": ") + line : line);
}

// What the link reports by itself (a device server's flood) reads like the service's own lines.
void logQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Debug messages are dropped, and warnings and worse become service lines. runServe installs
    // this as Qt's message handler only after the arguments have been checked.
    if (type == QtDebugMsg) return;
    log(text);
}

// One --unit argument after parsing: searchArgs is used both to set up the served unit and to find
// two units on the same port.
struct UnitArgument {
    QString name;
    QStringList searchArgs;
    QString device;  // the device named, whose panel would serve its socket; empty when searched
};

QString deviceOf(const CliOptions& port)
{
    // A device path wins over a -com number; when neither was given the result is empty, which
    // means the port is to be searched for and no panel can be followed.
    return !port.device.isEmpty() ? port.device : port.com > 0 ? portDevice(port.com) : QString();
}

// NAME=DEV, DEV as -com takes it.
bool parseUnitArgument(const QString& text, std::vector<UnitArgument>& units, QString* error)
{
    // Splits at the first '=', so in "a=b=c" the name is "a" and "b=c" is handed on as DEV.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? QString() : text.left(eq);
    // A word without '=', or a name that validUnitName refuses, fails before DEV is looked at.
    if (eq < 0 || !qor::control::validUnitName(name)) {
        *error = QStringLiteral("--unit %1: NAME=DEV, NAME 1 to 32 of A-Z, a-z, 0-9, '.', '_', '-'").arg(text);
        return false;
    }
    CliOptions port;
    // DEV is parsed exactly as -com would parse it, into a fresh options object.
    if (!parseComArgument(text.mid(eq + 1), port)) {
        *error = QStringLiteral("--unit %1: DEV is a port number from 1 to 255, COMn, a device path or tcp://HOST:PORT")
                     .arg(text);
        return false;
    }
    // Two units count as the same port when their search arguments are equal, which is checked on
    // those arguments rather than on the text the user typed.
    const QStringList searchArgs = searchArguments(port);
    // The new unit is checked against every earlier --unit, and the first clash ends the parse
    // with its error; nothing is added to units on failure.
    for (const UnitArgument& u : units) {
        if (u.name == name) {
            *error = QStringLiteral("--unit %1: the name %2 is given twice").arg(text, name);
            return false;
        }
        if (u.searchArgs == searchArgs) {
            *error = QStringLiteral("--unit %1: the unit %2 is on that port already").arg(text, u.name);
            return false;
        }
    }
    // Units are kept in command-line order, and that order is passed on to the router and the web
    // page.
    units.push_back({name, searchArgs, deviceOf(port)});
    return true;
}

// Only the name and search arguments go into the setup; the device path is used only to decide
// whether a panel can be followed.
qor::facility::UnitSetup setupOf(const UnitArgument& unit)
{
    qor::facility::UnitSetup setup;
    setup.name = unit.name;
    setup.searchArgs = unit.searchArgs;
    return setup;
}

// A unit whose port a running panel holds: followed through the panel's control socket,
// and held here (a served unit) once the panel has ended and the port is free. None when a
// service or a program that is no panel holds it, or when the port was searched for.
std::unique_ptr<qor::facility::UnitSlot> followPanel(const UnitArgument& unit)
{
    if (unit.device.isEmpty()) return nullptr;
    const std::optional<PortHolder> holder = portHolder(unit.device);
    // No holder at all still gets a slot, but a service holder, or a holder whose program is not
    // Qorremote, does not get one.
    if (holder && (holder->service || holder->program != QLatin1String("Qorremote"))) return nullptr;
    // The lambda keeps a copy of the unit, because the slot calls it later, once the panel has
    // ended and this function has long returned. It makes a new served unit for the port and
    // returns it to the slot.
    auto slot = std::make_unique<qor::facility::UnitSlot>(unit.name, unit.device, [unit](qor::facility::UnitSlot& slot) {
        logUnit(unit.name, QStringLiteral("the panel has ended: taking the port"));
        auto served = std::make_unique<qor::facility::ServedUnit>(setupOf(unit));
        const QString name = unit.name;
        QObject::connect(served.get(), &qor::facility::ServedUnit::logged, [name](const QString& line) { logUnit(name, line); });
        // If the new served unit finds the port taken again, the slot goes back to following the
        // panel. The queued connection delivers this through the slot's event loop rather than
        // inside the emit.
        QObject::connect(served.get(), &qor::facility::ServedUnit::started, &slot,
                         [&slot](bool, const QString& heldElsewhere, bool) {
                             if (!heldElsewhere.isEmpty()) slot.panelHolds();
                         }, Qt::QueuedConnection);
        served->start();
        return served;
    });
    // A new slot starts in the state where the panel holds the port, so requests go to the panel
    // first.
    slot->panelHolds();
    return slot;
}

// Builds the audit line for a request refused before it reached a unit; the result is always
// "refused", and the reason is the refusal text.
qor::control::AuditEntry refusalEntry(const QString& unit, const qor::control::Request& request,
                                     const qor::control::Origin& origin, const QString& why)
{
    qor::control::AuditEntry e;
    e.unit = unit;
    e.source = origin.source;
    e.who = origin.who;
    e.address = origin.address;
    e.request = qor::control::requestText(request);
    e.result = QStringLiteral("refused");
    e.text = why;
    return e;
}

int runServe(const CliOptions& options, const QStringList& args)
{
    // The audit log goes to the default folder unless --state-dir is given.
    QString listen, tokenFile, stateDir = qor::control::AuditLog::defaultFolder();
    std::vector<UnitArgument> unitArgs;
    HttpServeOptions http;
    // Every option takes a value. An unknown word, or an option given as the last word with no
    // value after it, prints the usage and gives exit status 2.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--listen") && i + 1 < args.size()) {
            listen = args[++i];
        } else if (args[i] == QLatin1String("--http") && i + 1 < args.size()) {
            http.listen = args[++i];
        } else if (args[i] == QLatin1String("--http-host") && i + 1 < args.size()) {
            http.hosts << args[++i];
        } else if (args[i] == QLatin1String("--tls-cert") && i + 1 < args.size()) {
            http.tlsCert = args[++i];
        } else if (args[i] == QLatin1String("--tls-key") && i + 1 < args.size()) {
            http.tlsKey = args[++i];
        } else if (args[i] == QLatin1String("--token-file") && i + 1 < args.size()) {
            tokenFile = args[++i];
        } else if (args[i] == QLatin1String("--state-dir") && i + 1 < args.size()) {
            stateDir = args[++i];
        } else if (args[i] == QLatin1String("--unit") && i + 1 < args.size()) {
            QString error;
            // The first bad --unit stops the parse with its own message and exit status 2.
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
    qor::control::TokenTable tokens;
    // A token file with neither listener is a usage error, because only the TCP and HTTP listeners
    // read the tokens.
    if (!tokenFile.isEmpty() && listen.isEmpty() && http.listen.isEmpty()) {
        printMessage(QStringLiteral("qorctl: serve: --token-file goes with --listen or --http"));
        return ExitUsage;
    }
    // One file for both: a TCP client's AUTH and the page's login take the same tokens and roles.
    if (!tokenFile.isEmpty()) {
        tokens = qor::control::readTokenTable(tokenFile);
        // A token table with no tokens counts as a failed read: its error is printed and the exit
        // status is 1, not 2.
        if (tokens.tokens.empty()) {
            printMessage(QStringLiteral("qorctl: serve: ") + tokens.error);
            return ExitFailure;
        }
    }
    if (!listen.isEmpty()) {
        QString error;
        if (!qor::control::parseListenAddress(listen, &address, &port, &error)) {
            printMessage(QStringLiteral("qorctl: serve: --listen: ") + error);
            return ExitUsage;
        }
        if (!address.isLoopback() && tokens.tokens.empty()) {
            printMessage(QStringLiteral("qorctl: serve: %1 is not a loopback address: listening there needs --token-file")
                             .arg(address.toString()));
            return ExitUsage;
        }
    }
    // The HTTP options are checked knowing whether tokens were given; any text that comes back is
    // the reason for refusing them.
    if (const QString problem = httpOptionsProblem(http, !tokens.tokens.empty()); !problem.isEmpty()) {
        printMessage(QStringLiteral("qorctl: serve: ") + problem);
        return ExitUsage;
    }
    // Without --unit: the one unit of -com, or the one the search finds.
    const bool several = unitArgs.size() > 1;
    if (unitArgs.empty())
        unitArgs.push_back({QStringLiteral("unit"), searchArguments(options), deviceOf(options)});
    g_named = several;

    // Installed only after every argument check, so usage errors still go out through Qt's normal
    // handler.
    qInstallMessageHandler(logQtMessage);
    // SIGTERM (systemd stop) and SIGINT end the service cleanly: the socket files go. Caught from
    // before the sockets are made; taken up once the event loop runs.
    qor::control::EndOnSignal endOnSignal;
    // Quitting ends whichever event loop is running: during the search, the first exec returns
    // with units still searching.
    QObject::connect(&endOnSignal, &qor::control::EndOnSignal::caught, [](int) { QCoreApplication::quit(); });

    // Every recall and backup of every unit, whoever asked, one line each.
    qor::control::AuditLog auditLog(stateDir);
    // A failed append is only logged; the request it records still goes ahead.
    auto audit = [&auditLog](const qor::control::AuditEntry& entry) {
        QString error;
        if (!auditLog.append(entry, &error)) log(error);
    };

    // Each unit in a thread of its own, all searched at once.
    std::vector<std::unique_ptr<qor::facility::ServedUnit>> served;
    // Counts the units that have not yet reported how their start went; the last report ends the
    // first event loop.
    int searching = 0;
    struct Outcome {
        bool found = false;
        QString heldElsewhere;
        bool socketServed = false;
    };
    // Indexed like unitArgs; each entry is written only by that unit's started signal.
    std::vector<Outcome> outcomes(unitArgs.size());
    for (size_t i = 0; i < unitArgs.size(); ++i) {
        const qor::facility::UnitSetup setup = setupOf(unitArgs[i]);
        auto unit = std::make_unique<qor::facility::ServedUnit>(setup);
        unit->audit = audit;
        const QString name = setup.name;
        QObject::connect(unit.get(), &qor::facility::ServedUnit::logged, [name](const QString& line) { logUnit(name, line); });
        // The lambda refers to outcomes and searching, which live until runServe returns, and it
        // keeps i by value so each unit writes its own entry.
        QObject::connect(unit.get(), &qor::facility::ServedUnit::started,
                         [&outcomes, &searching, i](bool found, const QString& held, bool socket) {
                             outcomes[i] = {found, held, socket};
                             if (--searching == 0) QCoreApplication::quit();
                         });
        // Counted before start, so a unit is already counted by the time it can report.
        ++searching;
        unit->start();
        served.push_back(std::move(unit));
    }
    // Runs until every unit has reported or a signal arrives.
    QCoreApplication::exec();
    if (searching > 0) {  // stopped during the search
        log(QStringLiteral("stopped"));
        return ExitOk;
    }

    // The order of these declarations matters: the router, the control server and the web service,
    // made later, are destroyed first, before the slots and served units whose raw pointers they
    // keep.
    std::vector<std::unique_ptr<qor::facility::UnitSlot>> held;
    std::vector<qor::facility::UnitAccess*> pageUnits;  // in the order of --unit
    qor::control::UnitRouter router;
    // With several units, each request must name its unit; with one, a request without a name goes
    // to that unit.
    router.requireNames = several;
    for (size_t i = 0; i < served.size(); ++i) {
        const Outcome& o = outcomes[i];
        if (!o.heldElsewhere.isEmpty()) {
            // A panel that holds the port is followed; any other holder keeps it, and looking
            // again every second would only hide that the unit is served elsewhere.
            if (auto panel = followPanel(unitArgs[i])) {
                logUnit(unitArgs[i].name, o.heldElsewhere + QStringLiteral(" Followed through the panel; the port is "
                                                                          "taken here once the panel has ended."));
                // The served unit could not take the port, so it is dropped and the slot takes its
                // place.
                served[i].reset();
                panel->audit = audit;  // once the panel has ended and the port is taken here
                router.add(unitArgs[i].name, panel.get());
                pageUnits.push_back(panel.get());
                held.push_back(std::move(panel));
                continue;
            }
            // A single unit held by anything other than a panel ends the service with the holder's
            // text and exit status 1. With several units, that one unit is only logged and left
            // out.
            if (!several) {
                printMessage(QStringLiteral("qorctl: serve: ") + o.heldElsewhere);
                return ExitFailure;
            }
            logUnit(unitArgs[i].name, o.heldElsewhere + QStringLiteral(" Not served here."));
            served[i].reset();
            continue;
        }
        // A single unit whose local socket could not be served gives exit status 1. With several
        // units, each one that was not held elsewhere is routed, whether or not it was found.
        if (!o.socketServed && !several)
            return ExitFailure;
        router.add(unitArgs[i].name, served[i].get());
        pageUnits.push_back(served[i].get());
    }
    // Reached when every unit was held elsewhere and none could be followed.
    if (router.names().isEmpty()) {
        printMessage(QStringLiteral("qorctl: serve: no unit to serve"));
        return ExitFailure;
    }

    // Named once the service is sure to run: a refused start says only why.
    log(QStringLiteral("audit log: %1").arg(auditLog.path()));
    qor::control::ControlServer server(router);
    // Makes the control server take requests that name a unit; as the help text says, with several
    // units a name is required.
    server.namedRequests = true;
    QObject::connect(&server, &qor::control::ControlServer::logged, [](const QString& line) { log(line); });
    // A refused request goes to the audit log through the hook of the unit it named; one that
    // names none (a wrong token) through the first unit's, without a unit's name: the units of
    // a service write one log.
    server.refused = [&](const qor::control::Request& request, const qor::control::Origin& origin, const QString& why) {
        // A request that names no unit goes to the only unit when there is just one. For example,
        // "RECALL 12" on a service with the single unit "unit" is logged as "unit". With several
        // units an empty name matches none.
        const QString name = request.unit.isEmpty() && router.names().size() == 1 ? router.names().first() : request.unit;
        qor::facility::UnitAccess* hook = nullptr;
        for (qor::facility::UnitAccess* unit : pageUnits)
            if (unit->name() == name) hook = unit;
        const bool named = hook != nullptr;
        // A request that matches no unit is written through the first unit's hook with an empty
        // unit name, since all units of one service write the same log.
        if (!hook && !pageUnits.empty()) hook = pageUnits.front();
        // A unit without an audit hook leaves its refusals unlogged.
        if (hook && hook->audit)
            hook->audit(refusalEntry(named ? name : QString(), request, origin, why));
    };
    if (!listen.isEmpty()) {
        QString error;
        // Passing an empty token table is possible only on a loopback address, because the check
        // above refused anything else.
        if (!server.listenTcpWithTokens(address, port, tokens, &error)) {
            printMessage(QStringLiteral("qorctl: serve: ") + error);
            return ExitFailure;
        }
        // The line shows the port the server reports, not the value that was parsed, and it warns
        // when no token is needed.
        log(QStringLiteral("listening on %1:%2%3")
                .arg(address.toString())
                .arg(server.tcpPort())
                .arg(tokens.tokens.empty() ? QStringLiteral(" without a token: every local user and every web page a local "
                                                      "browser shows can send it requests (see --token-file)")
                                     : QStringLiteral(" (AUTH required)")));
    }

    std::unique_ptr<HttpService> web;
    if (!http.listen.isEmpty()) {
        // Gets the same units in --unit order, the token table only when it holds tokens, and the
        // same audit log the engineers' page shows.
        web = std::make_unique<HttpService>(pageUnits, tokens.tokens.empty() ? nullptr : &tokens, &auditLog,
                                             [](const QString& line) { log(line); });
        QString error;
        // A failed start ends the service with exit status 1, after the TCP listener may already
        // have opened.
        if (!web->start(http, &error)) {
            printMessage(QStringLiteral("qorctl: serve: --http: ") + error);
            return ExitFailure;
        }
        log(QStringLiteral("web page on %1%2")
                .arg(web->url())
                .arg(tokens.tokens.empty() ? QStringLiteral(" without a token file: whoever reaches it may recall (see --token-file)")
                                           : QStringLiteral(" (token or login required)")));
    }

    // The second event loop serves requests until SIGTERM or SIGINT calls quit.
    QCoreApplication::exec();
    log(QStringLiteral("stopped"));
    return ExitOk;
}

} // namespace

// Adds serve to the command table; its help text lists the options that the loop in runServe
// accepts.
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
                       "A unit whose port (given by -com or DEV) a running Qorremote holds is reached through\n"
                       "the panel's control socket instead: requests go to the panel, which plays a recall as\n"
                       "a click on its row; once the panel ends and the port is free, the service takes it.\n"
                       "  --listen HOST:PORT   also take requests over TCP, one line each:\n"
                       "                         RECALL 12  ->  OK 12 News\n"
                       "                         STATUS     ->  OK <one line>\n"
                       "                         RECALL NAME 12, STATUS NAME: the unit of that name\n"
                       "                         (needed with several units)\n"
                       "                         anything else -> ERR <reason>\n"
                       "                       HOST must be a loopback address (127.0.0.1, ::1) unless\n"
                       "  --token-file FILE    is given: then each client first sends AUTH <token>. FILE\n"
                       "                       holds one token (16 to 123 printable characters), or named\n"
                       "                       tokens, one \"NAME ROLE TOKEN\" a line, ROLE viewer, operator\n"
                       "                       or engineer: a viewer may send STATUS only. FILE must not be\n"
                       "                       readable by other users. A loopback port is open to every\n"
                       "                       local user and to web pages in a local browser: give a\n"
                       "                       token there too.\n"
                       "  --http HOST:PORT     also serve the web page and its HTTP API there: each unit's\n"
                       "                       status, presets, chain and recall; backups and the audit\n"
                       "                       log for engineers; /metrics (see docs/web-api.md). HOST\n"
                       "                       must be a loopback address unless --token-file is given;\n"
                       "                       with it, every request needs a token of FILE (the page\n"
                       "                       logs in with one) and its role decides what it may do.\n"
                       "  --http-host NAME     a name the page answers to besides its address (and\n"
                       "                       localhost on loopback), as browsers send it in Host:\n"
                       "                       a reverse proxy's or the machine's DNS name (repeatable).\n"
                       "  --tls-cert FILE      serve the page over HTTPS with this certificate chain and\n"
                       "  --tls-key FILE       this key (PEM files; the key not readable by others).\n"
                       "  --state-dir DIR      where the audit log is written (audit.log, rotated by size):\n"
                       "                       every recall and backup, whoever asked. Default:\n"
                       "                       $STATE_DIRECTORY (systemd), else $XDG_STATE_HOME/qor, else\n"
                       "                       ~/.local/state/qor. `qorctl log` prints it.\n"
                       "A connection whose first line is not a request (or not the right AUTH) is closed\n"
                       "unrun. Lines are limited to 128 characters; a client that does not send a request\n"
                       "within 5 s, or a complete one for 30 s, is closed, as is one that does not read its\n"
                       "answers; at most 16 TCP clients (8 from one address) and 16 local ones are served.\n"
                       "A wrong token is answered ever later. Every request is logged on stderr with its\n"
                       "source and result.\n"
                       "Runs until stopped (SIGTERM, Ctrl+C).\n",
                       &runServe});

} // namespace qorctl
