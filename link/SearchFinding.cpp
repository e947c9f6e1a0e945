/*
 * Turns the port search's per-port findings into what users and scripts see. weight ranks the
 * causes so mainFinding can pick the one that tells most. causeKey gives each cause a fixed word
 * for scripts. findingText builds one line of advice and, for a port in use, asks the port's lock
 * who holds it.
 */
#include "link/SearchFinding.h"

#include "link/OpenFailure.h"
#include "link/PortHolder.h"

#include <algorithm>

namespace {

// Rank used by mainFinding, where the lowest wins: a port where something answered beats a silent
// one, and a missing port tells least. A value outside the enum gets 8, below every named cause.
int weight(SearchCause c)
{
    switch (c) {
    case SearchCause::Refused: return 0;
    case SearchCause::Lost: return 1;
    case SearchCause::InUse: return 2;
    case SearchCause::Permission: return 3;
    case SearchCause::Silent: return 4;
    case SearchCause::NotAUnit: return 5;
    case SearchCause::OpenFailed: return 6;
    case SearchCause::NoSuchPort: return 7;
    }
    return 8;
}

// Our own programs are named with what still works through them; any other holder is
// "another program", named when its lock tells.
QString inUseByText(const QString& port, const std::optional<PortHolder>& holder)
{
    // No holder could be read from the port's lock, so the port is named but the program is not.
    if (!holder)
        return QStringLiteral("%1 is in use by another program. Close that program and try again.").arg(port);
    const QString who = holderText(*holder);
    // A holder marked as a service, or the program Qorremote, still carries recall and status; Tlq
    // carries status only.
    if (holder->service || holder->program == QLatin1String("Qorremote"))
        return QStringLiteral("%1 is in use by %2: recall and status go through it; stop it for other commands.").arg(port, who);
    if (holder->program == QLatin1String("Tlq"))
        return QStringLiteral("%1 is in use by %2: status goes through it; close it for other commands.").arg(port, who);
    // Another qorctl run is named by its pid, and the user is asked to wait for it rather than
    // close it.
    if (holder->program == QLatin1String("qorctl"))
        return QStringLiteral("%1 is in use by another qorctl command (pid %2). Try again when it has ended.").arg(port).arg(holder->pid);
    return QStringLiteral("%1 is in use by another program. Close that program (%2) and try again.").arg(port, who);
}

} // namespace

QString causeKey(SearchCause cause)
{
    switch (cause) {
    case SearchCause::NoSuchPort: return QStringLiteral("noSuchPort");
    case SearchCause::OpenFailed: return QStringLiteral("openFailed");
    case SearchCause::Permission: return QStringLiteral("permission");
    case SearchCause::InUse: return QStringLiteral("inUse");
    case SearchCause::Silent: return QStringLiteral("silent");
    case SearchCause::Refused: return QStringLiteral("refused");
    case SearchCause::NotAUnit: return QStringLiteral("notAUnit");
    case SearchCause::Lost: return QStringLiteral("lost");
    }
    // Reached only for a value outside the enum, so scripts then see an empty word.
    return {};
}

SearchFinding mainFinding(const std::vector<SearchFinding>& findings)
{
    // min_element keeps the first of equal weights, so of two refusing ports the earlier one in
    // findings wins. On an empty vector it returns end.
    const auto best = std::min_element(findings.begin(), findings.end(), [](const auto& a, const auto& b) {
        return weight(a.cause) < weight(b.cause);
    });
    // Empty findings give a default finding: cause Silent with an empty port, which findingText
    // shows as "no port to search".
    return best == findings.end() ? SearchFinding{} : *best;
}

QString findingText(const SearchFinding& f)
{
    const QString p = f.port;
    switch (f.cause) {
    case SearchCause::NoSuchPort:
        return f.detail.isEmpty() || f.device.startsWith(QLatin1String("tcp://"))
                   ? QStringLiteral("no such port: %1 (%2)").arg(p, f.detail.isEmpty() ? f.device : f.detail)
                   : QStringLiteral("no such port: %1 (%2 does not exist)").arg(p, f.device);
    case SearchCause::OpenFailed:
        return QStringLiteral("%1 would not open: %2").arg(p, f.detail);
    case SearchCause::Permission:
        return noPermissionText(f.device);
    case SearchCause::InUse:
        // The holder is looked up from the device path, not the user's port name, at the moment
        // the text is built.
        return inUseByText(p, portHolder(f.device));
    case SearchCause::Silent:
        return p.isEmpty() ? QStringLiteral("no port to search")
                           : QStringLiteral("no answer on %1: is the unit switched on, and the cable plugged in at both ends?").arg(p);
    case SearchCause::Refused:
        return QStringLiteral("the device on %1 answers, but refuses the identification or answers garbled: is it the "
                              "QOR digital, at 19200 baud, on a sound cable?")
            .arg(p);
    case SearchCause::NotAUnit:
        return QStringLiteral("the device on %1 is no QOR digital (it answered \"%2\")").arg(p, f.detail);
    case SearchCause::Lost:
        return QStringLiteral("%1 went away during the identification. Check the cable and the adapter.").arg(p);
    }
    return {};
}
