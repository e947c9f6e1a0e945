#pragma once
// The control socket of a program that shares the unit for status only (the configuration
// program): STATUS is answered from the unit, everything else refused.
#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"

#include <QObject>

class UnitSession;

namespace qor::control {

class StatusOnlyControl : public QObject {
    Q_OBJECT
public:
    // `who` names the program in the answer ("Tlq").
    StatusOnlyControl(UnitSession& session, const QString& who, QObject* parent = nullptr);
    QString socketName() const { return server_.localName(); }
    ControlDispatcher& dispatcher() { return dispatcher_; }

private:
    UnitSession& session_;
    QString who_;
    ControlDispatcher dispatcher_;
    ControlServer server_;
};

} // namespace qor::control
