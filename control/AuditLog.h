#pragma once
// The audit log: every recall, backup and refused request, from the web page, the HTTP API,
// TCP, the local socket and the panel's own clicks, one JSON line each:
//
//   {"time":"2026-12-14T08:12:03.120Z","unit":"studio1","source":"web","who":"desk-alice",
//    "address":"10.0.4.7:51544","request":"recall 12","result":"ok","text":"12 News"}
//
// result is "ok", "error" (the unit or the program said no: text says why) or "refused"
// (the requester may not: no or wrong token, wrong role, wrong Host/Origin, no CSRF token).
// Lines are appended (O_APPEND, one write each); past `maxBytes` the file is renamed to
// ".1" (".1" to ".2", ... up to `keep` old files) and a new one begun.
//
// The folder: $STATE_DIRECTORY (systemd's StateDirectory=; its first entry), else
// $XDG_STATE_HOME/qor, else ~/.local/state/qor. Made with mode 0700 when missing; the
// files are 0600.
#include <QByteArray>
#include <QString>

#include <vector>

namespace qor::control {

struct AuditEntry {
    qint64 timeMs = 0;   // ms since the epoch; 0: now
    QString unit;        // the unit's name ("unit" in a one-unit service)
    QString source;      // "web", "api", "tcp", "socket", "panel"
    QString who;         // token name, or the local user's name
    QString address;     // the remote address and port; empty for local sources
    QString request;     // "recall 12", "backup", "login", "GET /api/log"
    QString result;      // "ok", "error", "refused"
    QString text;        // the outcome in words
};

// The entry as one JSON line, with its "\n".
QByteArray auditLine(const AuditEntry& entry);

class AuditLog {
public:
    explicit AuditLog(const QString& folder = defaultFolder(), qint64 maxBytes = 1024 * 1024, int keep = 4);
    static QString defaultFolder();
    QString path() const;  // folder + "/audit.log"

    // Appends one line, rotating first when the file has grown past maxBytes. False with
    // why (the folder cannot be made, the disk is full); the entry is then lost, never a
    // half line.
    bool append(const AuditEntry& entry, QString* error = nullptr);
    // The last `count` lines (oldest first), across the rotated files.
    std::vector<QByteArray> tail(int count) const;

private:
    QString folder_;
    qint64 maxBytes_;
    int keep_;
};

} // namespace qor::control
