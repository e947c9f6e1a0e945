// serve: holds the unit's port without a window for studio automation. Keeps the line alive,
// finds the unit again after a pulled cable, and takes recall and status requests on the
// port's local control socket and, with --listen, over TCP.
#include "cli/CliTransferUi.h"
#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Usage.h"

#include "control/StatusAnswer.h"
#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "control/EndOnSignal.h"
#include "control/TokenFile.h"
#include "link/LinkLost.h"
#include "link/PortSearch.h"
#include "link/UnitSession.h"
#include "presets/PresetRecall.h"
#include "presets/UnitOperations.h"

#include <QCoreApplication>

namespace qorctl {

namespace {

const char* const kServeUsage = "serve [--listen HOST:PORT [--token-file FILE]]";

class ServeSearchUi : public SearchUi {
public:
    std::vector<SearchFinding> findings;
    void clearLog() override { findings.clear(); }
    void addLog(const QString&) override {}
    // A service goes on without the unit and keeps looking for it.
    bool askContinue() override { return true; }
    void probed(const SearchFinding& finding) override { findings.push_back(finding); }
};

void log(const QString& line)
{
    printMessage(QStringLiteral("qorctl serve: ") + line);
}

// What the link reports by itself (a device server's flood) reads like the service's own lines.
void logQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg) return;
    log(text);
}

int runServe(const CliOptions& options, const QStringList& args)
{
    QString listen, tokenFile;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--listen") && i + 1 < args.size()) {
            listen = args[++i];
        } else if (args[i] == QLatin1String("--token-file") && i + 1 < args.size()) {
            tokenFile = args[++i];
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

    qInstallMessageHandler(logQtMessage);
    UnitSession session;
    qor::PresetMemory memory;
    CliTransferUi ui(false);
    qor::UnitOperations ops(session.gate, memory, ui);
    session.tellLoss = [] { log(linkLostText() + QStringLiteral(" Looking for it again.")); };

    ServeSearchUi searchUi;
    session.start(searchArguments(options), searchUi);
    // A port another program holds stays held: looking again every second would only hide
    // that the unit is served elsewhere.
    if (!session.connected() && mainFinding(searchUi.findings).cause == SearchCause::InUse) {
        printMessage(QStringLiteral("qorctl: serve: ") + findingText(mainFinding(searchUi.findings)));
        return ExitFailure;
    }
    if (session.connected())
        log(QStringLiteral("unit found on %1").arg(session.comm.portLabel()));
    else
        log(QStringLiteral("no unit on %1; looking again every second").arg(session.searchedLabels().join(QStringLiteral(", "))));
    session.gate.keepAlive.setOn(true);

    qor::control::ControlDispatcher dispatcher(session.comm);
    dispatcher.recall = [&](int preset) {
        if (!session.connected())
            return qor::control::errAnswer(QStringLiteral("the unit does not answer; looking for it again"));
        const qor::RecallOutcome o = qor::recallFromUnit(ops, preset);
        return o.ok ? qor::control::okAnswer(o.text) : qor::control::errAnswer(o.text);
    };
    dispatcher.status = [&] {
        if (!session.connected())
            return qor::control::errAnswer(QStringLiteral("the unit does not answer; looking for it again"));
        return qor::control::statusAnswer(session, QStringLiteral("service"));
    };
    QObject::connect(&dispatcher, &qor::control::ControlDispatcher::logged, [](const QString& line) { log(line); });

    qor::control::ControlServer server(dispatcher);
    QObject::connect(&server, &qor::control::ControlServer::logged, [](const QString& line) { log(line); });
    QObject::connect(&session, &UnitSession::connectionChanged, [&](bool connected) {
        if (connected)
            log(QStringLiteral("unit found again on %1").arg(session.comm.portLabel()));
    });
    // SIGTERM (systemd stop) and SIGINT end the service cleanly: the socket file goes. Caught from
    // before the socket is made; taken up once the event loop runs.
    qor::control::EndOnSignal endOnSignal;
    QObject::connect(&endOnSignal, &qor::control::EndOnSignal::caught, [](int) { QCoreApplication::quit(); });
    // The socket is named after the port in use, served also while the unit is away (its
    // scripts hear so); after a reconnect elsewhere it follows.
    const bool served = server.followSession(
        session,
        [](const QString& port, const QString& why) {
            log(QStringLiteral("local control socket for %1: %2").arg(port, why));
        },
        true);
    if (!served)
        return ExitFailure;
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
                       "  --listen HOST:PORT   also take requests over TCP, one line each:\n"
                       "                         RECALL 12  ->  OK 12 News\n"
                       "                         STATUS     ->  OK <one line>\n"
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
