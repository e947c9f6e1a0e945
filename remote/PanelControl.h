#pragma once
// The panel shares the unit: while it holds the port it serves that port's local control
// socket, so scripts (`qorctl recall`, `qorctl status`) and the service's web page reach the
// unit through it. A recall is the click on the preset's row; status asks the unit; a backup
// reads the unit's presets into a memory of its own (the panel's edits stay); watchers are
// told what the panel plays whenever it changes. Each request that talks to the unit is an
// action of the panel with the session token held; it waits for the user's action to end,
// up to a limit.
//
// The panel's recall clicks and the requests it serves go to `audit` as one entry each.
#include "control/AuditLog.h"
#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "remote/PanelWatchState.h"

#include <QObject>

#include <functional>

class TTLQForm;
namespace qor {
class PanelModel;
}

class PanelControl : public QObject {
    Q_OBJECT
public:
    explicit PanelControl(TTLQForm& window, QObject* parent = nullptr);

    QString socketName() const { return server_.localName(); }
    qor::control::ControlDispatcher& dispatcher() { return dispatcher_; }
    qor::control::ControlServer& server() { return server_; }

    // Where the audit entries go: the user's audit log (AuditLog.h's folder) unless set
    // otherwise; unset: none are written. A log that cannot be written is said once on
    // stderr and the panel goes on.
    std::function<void(const qor::control::AuditEntry&)> audit;

private:
    QByteArray recall(int displayIndex);
    QByteArray status();
    QByteArray backup(const std::function<void(int)>& progress);
    // A line of the panel's log ("recall 12 from panel click: OK 12 News") as an audit entry.
    void writeAudit(const QString& line);

    TTLQForm& w_;  // the name being typed, the request shown, the program's end
    qor::PanelModel& model_;
    qor::control::ControlDispatcher dispatcher_;
    qor::control::ControlServer server_;
    PanelWatchState watched_;
};
