#pragma once
// The panel shares the unit: while it holds the port it serves that port's local control
// socket, so scripts (`qorctl recall`, `qorctl status`) reach the unit through it. A recall
// is the click on the preset's row; status asks the unit. Each request is an action of the
// panel with the session token held; it waits for the user's action to end, up to a limit.
#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"

#include <QObject>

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

private:
    QByteArray recall(int displayIndex);
    QByteArray status();

    TTLQForm& w_;  // the name being typed, the request shown, the program's end
    qor::PanelModel& model_;
    qor::control::ControlDispatcher dispatcher_;
    qor::control::ControlServer server_;
};
