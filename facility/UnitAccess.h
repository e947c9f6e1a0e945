#pragma once
// One unit of the facility as the web page and the HTTP API see it, whichever program holds
// its port: the service itself (ServedUnit) or a running panel reached through its local
// control socket (HeldUnit). What is read here is kept up to date in the background and
// never waits for the line; recall and backup are queued as actions of the holder (with
// the session token, as every request from outside) and answered later.
#include "control/AuditLog.h"
#include "link/LinkCounters.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace qor::facility {

// Who asks, for the audit log and the metrics.
struct Requester {
    QString source;   // "web", "api", "tcp", "socket", "panel"
    QString who;      // token name, or the local user's name
    QString address;  // remote address and port; empty for local sources
};

struct UnitState {
    QString unit;              // the unit's name in this service ("unit" when it has one)
    bool connected = false;
    QString where;             // the port in use, or the ports looked at while not connected
    QString holder;            // "service" or "panel"
    QString identity;          // the unit's identification; empty until read
    QString firmware;          // "2.16"; empty when unknown
    int activePreset = -1;     // display index 0..102; -1 when unknown
    QString activeName;
    int card = -1;             // 1 present, 0 absent, -1 unknown
    qint64 lastAnswerMs = 0;   // wall clock of the unit's last answer (ms since the epoch); 0: never
    QString busy;              // what holds the unit now ("backup"), empty when nothing long runs
    int busyPercent = -1;      // progress of that, 0..100; -1 when it has none

    // A connected unit answers the keep-alive every second; one that has said nothing for
    // longer than this is as good as gone (a pulled RS-232 cable leaves the adapter in place).
    static constexpr qint64 AnsweringWindowMs = 1800;
    // A panel keeps the line alive only while it plays a preset, so its quiet says nothing:
    // a panel's unit answers as long as the panel says it is connected.
    bool answering(qint64 nowMs) const
    {
        if (holder == QLatin1String("panel")) return connected;
        return connected && lastAnswerMs > 0 && nowMs - lastAnswerMs <= AnsweringWindowMs;
    }

    // {"unit","connected","answering","where","holder","identity","firmware","preset":{"index",
    // "number","name"}|null,"card":true|false|null,"lastAnswerAgeMs":N|null,"busy","busyPercent"}
    QJsonObject toJson(qint64 nowMs) const;
    bool operator==(const UnitState&) const = default;
};

struct PresetEntry {
    int index = 0;      // display index 0..102 (100..102: card A..C)
    QString name;       // as the holder would play it; empty when unknown
    enum State { Unknown, Stored, Empty, Placeholder, NoCard } state = Unknown;
    bool operator==(const PresetEntry&) const = default;
};

// [{"index":11,"number":"12","name":"News","state":"stored"}, ...]; state one of "unknown",
// "stored", "empty", "placeholder", "nocard".
QJsonArray presetsJson(const std::vector<PresetEntry>& presets);

class UnitAccess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~UnitAccess() override = default;

    // Where the unit writes its audit lines (every recall and backup it runs, whoever asked);
    // unset: none are written. Set by the program before the unit starts.
    std::function<void(const qor::control::AuditEntry&)> audit;

    virtual QString name() const = 0;
    virtual UnitState state() const = 0;
    // 103 entries (1..100, A..C), in that order.
    virtual std::vector<PresetEntry> presets() const = 0;
    // The playing preset as one entry of a preset document ({"number","name","chain",
    // "modules"}: the chain in order, each module's "on" and knob texts as the editors and
    // `qorctl show` give them); an empty object when unknown.
    virtual QJsonObject chain() const = 0;
    virtual LinkCounters counters() const = 0;

    // Plays preset `displayIndex` as a click on the panel's row would (the same frames and
    // refusals). `done` gets ok and the outcome in words ("12 News", or why not), once,
    // later. The unit writes its audit line itself (request "recall N").
    virtual void recall(int displayIndex, const Requester& who,
                        std::function<void(bool ok, const QString& text)> done) = 0;
    // Reads the unit's 100 internal presets (as `qorctl backup FILE.qor` does) and gives the
    // preset document `qorctl export` makes of that file, byte for byte. `progress` 0..100 as
    // the presets come in. Recalls wait for it as for any action. Audit: request "backup".
    virtual void backup(const Requester& who, std::function<void(int percent)> progress,
                        std::function<void(bool ok, const QByteArray& document, const QString& error)> done) = 0;

signals:
    // state(), presets() or chain() changed: pushed to the open pages.
    void stateChanged();
    void presetsChanged();
    void chainChanged();
    // A recall ran (from any source this program sees, the panel's own clicks included):
    // for the metrics' "recalls by source and result".
    void recalled(const QString& source, const QString& result);
};

} // namespace qor::facility
