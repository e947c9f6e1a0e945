// qorsim: the unit on a pseudo-terminal, until SIGINT or SIGTERM.

#include "sim/FactoryImage.h"
#include "sim/SimManual.h"
#include "sim/Simulator.h"
#include "sim/TcpBridge.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <map>
#include <optional>

namespace {

// Prints the complaint and a pointer to --help on stderr, then gives exit status 2, which main
// keeps for bad command lines; runtime failures further down return 1.
int usageError(const QString& text)
{
    std::fprintf(stderr, "qorsim: %s\nTry 'qorsim --help'.\n", qPrintable(text));
    return 2;
}

// QString::toInt takes a leading sign, so a signed value is refused here on purpose, even "+5"
// within range. Surrounding blanks are trimmed, so " 7 " with lo 0 and hi 10 gives 7, while "11"
// gives nullopt.
std::optional<int> number(const QString& s, int lo, int hi, int base = 10)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok, base);
    if (!ok || v < lo || v > hi || s.trimmed().startsWith('+') || s.trimmed().startsWith('-'))
        return std::nullopt;
    return v;
}

// "A,B" with each part in 0..255.
bool bytePair(const QString& s, int base, char sep, uint8_t* a, uint8_t* b)
{
    // Needs exactly two non-empty parts: "2.16" in base 16 with '.' gives 0x02 and 0x16, while
    // "2." or "2.1.6" fails. The outputs are written only when both parts parse.
    const QStringList parts = s.split(QLatin1Char(sep));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return false;
    const auto x = number(parts[0], 0, 255, base);
    const auto y = number(parts[1], 0, 255, base);
    if (!x || !y)
        return false;
    *a = uint8_t(*x);
    *b = uint8_t(*y);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Stop signals are taken by sigwait at the end; blocked first thing, so no
    // thread ever gets them and an early signal still saves the image.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1);  // not a stop: switches the answer delays
    sigaddset(&stopSignals, SIGUSR2);  // not a stop: pulls the cable
    // Threads created after this call inherit the blocked mask, so it has to come before the
    // simulator or the bridge starts anything.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // These defaults hold unless a flag below changes them. The version bytes are read in hex, as
    // "--firmware 2.16" would set them.
    int port = 3;
    QString portDir = qEnvironmentVariable("QOR_PORT_DIR");
    if (portDir.isEmpty())
        portDir = QStringLiteral("/tmp/qor-ports");
    QString transcriptPath, loadPath, savePath;
    qorsim::Options options;
    qorsim::Faults faults;
    bool noCard = false;
    bool blank = false;
    bool delaysOn = true;
    uint8_t version[2] = {0x02, 0x16};
    uint8_t permissions[2] = {1, 0};
    uint8_t active[2] = {0, 1};
    QString listenAddress;
    int listenPort = 0;

    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        // Takes the next argument as this flag's value and advances i past it, so the loop does
        // not read it as a flag of its own. It fails when the flag is last.
        const auto value = [&](QString* out) {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        QString v;
        // "--version X.YY" is the firmware version of older scripts; alone it asks for ours.
        const bool firmwareVersion = a == "--firmware"
            || (a == "--version" && i + 1 < args.size() && !args[i + 1].startsWith(QLatin1Char('-')));
        // An info flag ends the program at once with status 0, unless "--version" is carrying a
        // firmware version as its value.
        if (const qor::InfoRequest info = qor::infoRequest(a); info != qor::InfoRequest::None && !firmwareVersion) {
            qor::printInfo(qorsim::manual(), info);
            return 0;
        }
        // Flags the manual does not list are refused here. The final else therefore only catches
        // listed flags that have no branch below.
        if (!qorsim::manual().hasOption(a))
            return usageError(QStringLiteral("unknown argument: %1").arg(a));
        if (a == "--pace") {
            options.pace = true;
        } else if (a == "--blank") {
            blank = true;
        } else if (a == "--no-card") {
            noCard = true;
        } else if (a == "--silent") {
            faults.silent = true;
        } else if (a == "--refuse") {
            faults.refuse = true;
        } else if (a == "--bad-checksum") {
            faults.badChecksum = true;
        } else if (a == "--noise") {
            faults.noise = true;
        } else if (a == "--delays-off") {
            delaysOn = false;
        } else if (a == "--refuse-while-busy") {
            faults.refuseWhileBusy = true;
        } else if (a == "--keep-on-prepare") {
            faults.keepOnPrepare = true;
        } else if (a == "--fixed-active-preset") {
            faults.fixedActivePreset = true;
        } else if (a == "--port" || a == "--silent-after" || a == "--busy-polls" || a == "--hang-up-after") {
            if (!value(&v))
                return usageError(a + " needs a number");
            // Only --port must be at least 1. The nested conditional chooses which variable gets
            // the number.
            const auto n = number(v, a == "--port" ? 1 : 0, 1000000);
            if (!n)
                return usageError(QStringLiteral("%1: not a valid number: %2").arg(a, v));
            (a == "--port" ? port : a == "--silent-after" ? faults.silentAfter
             : a == "--hang-up-after" ? faults.hangUpAfter : faults.busyPolls) = *n;
        } else if (a == "--port-dir" || a == "--transcript" || a == "--load" || a == "--save" || a == "--identity") {
            // An empty value is refused, since an empty path would read as "not given" further
            // down.
            if (!value(&v) || v.isEmpty())
                return usageError(a + " needs a value");
            (a == "--port-dir" ? portDir : a == "--transcript" ? transcriptPath : a == "--load" ? loadPath
             : a == "--save" ? savePath : options.identity) = v;
        } else if (a == "--replug-after") {
            if (!value(&v))
                return usageError(a + " needs a number");
            const auto n = number(v, 0, 3600000);
            if (!n)
                return usageError(QStringLiteral("%1: not a valid number: %2").arg(a, v));
            faults.replugAfterMs = *n;
        } else if (a == "--answer-delay") {
            const QStringList parts = value(&v) ? v.split(QLatin1Char('=')) : QStringList();
            // The code is decimal, or hex after "0x". "0x36=400" gives code 54 and 400 ms. Giving
            // the same code again overwrites the earlier delay in the map.
            const auto code = parts.size() == 2 ? number(parts[0].startsWith("0x") ? parts[0].mid(2) : parts[0], 0, 255,
                                                         parts[0].startsWith("0x") ? 16 : 10)
                                                : std::nullopt;
            const auto ms = parts.size() == 2 ? number(parts[1], 0, 3600000) : std::nullopt;
            if (!code || !ms)
                return usageError(QStringLiteral("--answer-delay needs CODE=MS, e.g. 0x36=400"));
            faults.answerDelayMs[uint8_t(*code)] = *ms;
        } else if (a == "--listen") {
            // The last colon is used, so an IPv6 address keeps its own colons. Requiring colon > 0
            // refuses an empty address such as ":4001".
            const qsizetype colon = value(&v) ? v.lastIndexOf(QLatin1Char(':')) : -1;
            const auto n = colon > 0 ? number(v.mid(colon + 1), 1, 65535) : std::nullopt;
            if (!n)
                return usageError(QStringLiteral("--listen needs ADDRESS:PORT, e.g. 127.0.0.1:4001"));
            listenAddress = v.left(colon);
            // "[::1]:4001" becomes address "::1" and port 4001.
            if (listenAddress.startsWith(QLatin1Char('[')) && listenAddress.endsWith(QLatin1Char(']')))
                listenAddress = listenAddress.mid(1, listenAddress.size() - 2);
            listenPort = *n;
        } else if (firmwareVersion) {
            if (!value(&v) || !bytePair(v, 16, '.', &version[0], &version[1]))
                return usageError(a + QStringLiteral(" needs X.YY in hex digits, e.g. 2.16"));
        } else if (a == "--permissions") {
            if (!value(&v) || !bytePair(v, 10, ',', &permissions[0], &permissions[1]))
                return usageError(QStringLiteral("--permissions needs A,B with numbers 0 to 255, e.g. 1,0"));
        } else if (a == "--active-preset") {
            if (!value(&v) || !bytePair(v, 10, ',', &active[0], &active[1]))
                return usageError(QStringLiteral("--active-preset needs AREA,NUMBER, e.g. 0,1"));
        } else {
            return usageError(QStringLiteral("unknown argument: %1").arg(a));
        }
    }

    // Declared before sim, so it is destroyed after sim, and the onFrame callback, which holds
    // only the raw pointer, cannot write to a closed file.
    std::unique_ptr<QFile> transcript;
    if (!transcriptPath.isEmpty()) {
        transcript = std::make_unique<QFile>(transcriptPath);
        if (!transcript->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "qorsim: cannot write %s: %s\n", qPrintable(transcriptPath),
                         qPrintable(transcript->errorString()));
            return 1;
        }
        QFile* file = transcript.get();
        options.onFrame = [file](const qorsim::Frame& f) {
            file->write(f.line().toUtf8() + '\n');
            file->flush();
        };
    }

    qorsim::Simulator sim(options);
    // The factory image goes in first and --load then replaces it; --blank skips the factory
    // image.
    if (!blank)
        qorsim::makeFactoryFresh(sim);
    QString error;
    if (!loadPath.isEmpty() && !sim.loadImage(loadPath, &error)) {
        std::fprintf(stderr, "qorsim: %s\n", qPrintable(error));
        return 1;
    }
    // These calls come after the load, so the command-line card, version, permission and preset
    // values are applied last.
    sim.setCardPresent(!noCard);
    sim.setVersion(version[0], version[1]);
    sim.setPermissions(permissions[0], permissions[1]);
    sim.setActivePreset(active[0], active[1]);
    // The full delay table is kept here so SIGUSR1 can bring it back after --delays-off or an
    // earlier toggle cleared it.
    const std::map<uint8_t, int> delays = faults.answerDelayMs;
    if (!delaysOn)
        faults.answerDelayMs.clear();
    sim.setFaults(faults);
    if (!sim.start(portDir, port, &error)) {
        std::fprintf(stderr, "qorsim: %s\n", qPrintable(error));
        return 1;
    }
    // Tests and scripts read this line and the tcp line from stdout. The flush below makes sure
    // they arrive before the program starts waiting.
    std::printf("%s -> %s\n", qPrintable(sim.devicePath()), qPrintable(sim.ptyPath()));
    qorsim::TcpBridge bridge;
    if (!listenAddress.isEmpty()) {
        if (!bridge.start(listenAddress, listenPort, sim.devicePath(), &error)) {
            std::fprintf(stderr, "qorsim: --listen: %s\n", qPrintable(error));
            // The simulator was already started, so it is stopped before the early return.
            sim.stop();
            return 1;
        }
        std::printf("tcp://%s:%d -> %s\n", qPrintable(listenAddress), bridge.port(), qPrintable(sim.devicePath()));
    }
    std::fflush(stdout);

    int sig = 0;
    // SIGUSR1 and SIGUSR2 are handled and the wait goes on. SIGINT, SIGTERM, SIGHUP, or a failing
    // sigwait ends the loop and leads to shutdown.
    while (sigwait(&stopSignals, &sig) == 0 && (sig == SIGUSR1 || sig == SIGUSR2)) {
        if (sig == SIGUSR2) {
            // Tests cut the line at a point they see in the transcript.
            sim.unplug(faults.replugAfterMs);
            std::printf("unplugged\n");
            std::fflush(stdout);
            continue;
        }
        // Late answers come and go on a real line; tests switch them mid-session.
        delaysOn = !delaysOn;
        // Starts from the simulator's current faults, so only the delay table changes and every
        // other fault setting stays as it is.
        qorsim::Faults now = sim.faults();
        now.answerDelayMs = delaysOn ? delays : std::map<uint8_t, int>();
        sim.setFaults(now);
        std::printf("answer delays %s\n", delaysOn ? "on" : "off");
        std::fflush(stdout);
    }
    // The bridge goes down first because it was started on the simulator's device path.
    bridge.stop();
    sim.stop();

    // The image is saved only after the simulator has stopped, so its state no longer changes. A
    // failed save still makes the exit status 1.
    if (!savePath.isEmpty() && !sim.saveImage(savePath, &error)) {
        std::fprintf(stderr, "qorsim: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
