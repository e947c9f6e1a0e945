// log: the audit log's last lines (recalls, backups and refused requests from every source),
// in words or as the JSON lines they are.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Usage.h"

#include "control/AuditLog.h"
#include "support/VisibleText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace qorctl {

namespace {

const char* const kLogUsage = "log [--lines N] [--json] [--state-dir DIR]";

// "2026-12-14 09:12:03  studio1  web  desk-alice@10.0.4.7:51544  recall 12  ok  12 News",
// the time in local time.
QString inWords(const QJsonObject& e)
{
    // Any missing or empty field shows as "-", so the columns stay in place.
    auto field = [&](const char* key) {
        const QString value = e.value(QLatin1String(key)).toString();
        return value.isEmpty() ? QStringLiteral("-") : value;
    };
    // The stored time is parsed as ISO 8601 with milliseconds and shown in local time to the
    // second; a time that does not parse is shown as its stored text.
    const QDateTime time = QDateTime::fromString(e.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    QString who = field("who");
    // The address is joined to who with '@' only when it is present, giving who@address; otherwise
    // who stands alone.
    if (!e.value(QStringLiteral("address")).toString().isEmpty()) who += QLatin1Char('@') + field("address");
    return QStringList{time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : field("time"),
                       field("unit"), field("source"), who, field("request"), field("result"), field("text")}
        .join(QStringLiteral("  "));
}

int runLog(const CliOptions&, const QStringList& args)
{
    int lines = 20;
    bool json = false;
    QString folder = qor::control::AuditLog::defaultFolder();
    for (int i = 0; i < args.size(); ++i) {
        bool number = true;
        if (args[i] == QLatin1String("--lines") && i + 1 < args.size()) {
            // A value that is not a number clears number; "--lines" as the last word, without a
            // value, falls to the else branch instead.
            lines = args[++i].toInt(&number);
        } else if (args[i] == QLatin1String("--json")) {
            json = true;
        } else if (args[i] == QLatin1String("--state-dir") && i + 1 < args.size()) {
            folder = args[++i];
        } else {
            number = false;
        }
        // Checked after every word, so a bad word stops the command at once; lines must stay
        // within 1 to 100000, with 20 as the default, and a repeated flag replaces the earlier
        // value.
        if (!number || lines < 1 || lines > 100000) {
            printCommandUsage(kLogUsage);
            return ExitUsage;
        }
    }
    const qor::control::AuditLog log(folder);
    // A log file that does not exist yet is no error: the note goes to stderr and the exit status
    // is ExitOk.
    if (!QFileInfo::exists(log.path())) {
        printMessage(QStringLiteral("qorctl: no audit log at %1: nothing has been logged there yet").arg(log.path()));
        return ExitOk;
    }
    int unreadable = 0;
    for (const QByteArray& line : log.tail(lines)) {
        // Each line from the tail is parsed on its own; a line that is not a JSON object is
        // counted and skipped rather than ending the listing.
        const QJsonDocument entry = QJsonDocument::fromJson(line);
        if (!entry.isObject()) {
            ++unreadable;
            continue;
        }
        // With --json the stored line is written as it is; in words it first passes through
        // visibleText.
        if (json) std::printf("%s\n", line.constData());
        else std::printf("%s\n", qor::visibleText(inWords(entry.object())).toLocal8Bit().constData());  // one line each, whatever the texts hold
    }
    std::fflush(stdout);
    // The count of skipped lines is reported once, after the listing, and does not change the exit
    // status.
    if (unreadable)
        printMessage(QStringLiteral("qorctl: %1 line(s) of %2 are not audit entries and were left out").arg(unreadable).arg(log.path()));
    return ExitOk;
}

} // namespace

QORCTL_COMMAND(log, {"log", kLogUsage, "Show the last lines of the audit log",
                     "Prints the last lines of the audit log (20 unless --lines N, at most 100000), oldest\n"
                     "first, across its rotated files: every recall and backup, and every refused request,\n"
                     "from the web page, the HTTP API, TCP, the local socket and the panel's own clicks. Each\n"
                     "line says the time (local), the unit, the source, who (token name or local user) and\n"
                     "from where, the request, the result (ok, error or refused) and the outcome in words:\n"
                     "  2026-12-14 09:12:03  studio1  web  desk-alice@10.0.4.7:51544  recall 12  ok  12 News\n"
                     "With --json, each entry as the JSON line it is in the log. The log is in --state-dir DIR,\n"
                     "or where the service writes it: $STATE_DIRECTORY, else $XDG_STATE_HOME/qor, else\n"
                     "~/.local/state/qor. A folder without a log is no error: a note says so and the exit\n"
                     "status is 0.\n",
                     &runLog});

} // namespace qorctl
