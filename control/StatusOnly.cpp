#include "control/StatusOnly.h"

#include "link/UnitTexts.h"
#include "control/ControlName.h"
#include "link/Commands.h"
#include "link/LinkLost.h"
#include "link/UnitSession.h"
#include "presets/UnitStatus.h"

namespace qor::control {

StatusOnlyControl::StatusOnlyControl(UnitSession& session, const QString& who, QObject* parent)
    : QObject(parent), session_(session), who_(who), dispatcher_(session.comm), server_(dispatcher_)
{
    dispatcher_.status = [this] {
        if (!session_.connected())
            return errAnswer(QStringLiteral("%1 has no connection to the unit").arg(who_));
        TComm& comm = session_.comm;
        if (SendUntil(session_.gate, Cmd::single(Cmd::Identify), Cmd::IdentifyTries, TComm::Answered) != 0)
            return errAnswer(comm.lost() ? linkLostText() : unittext::communicationProblem());
        const QString identity = QString::fromLatin1(reinterpret_cast<const char*>(comm.rxBuffer()), comm.EmpfAnz);
        UnitStatus s = readUnitStatus(session_.gate, identity);
        s.source = QStringLiteral("%1 (%2)").arg(who_, comm.portLabel());
        return okAnswer(s.oneLine());
    };
    dispatcher_.recall = [this](int) {
        return errAnswer(QStringLiteral("%1 takes STATUS only; recall presets with the remote panel or qorctl").arg(who_));
    };
    connect(&dispatcher_, &ControlDispatcher::logged, this, [](const QString& line) { qInfo("%s", qPrintable(line)); });
    connect(&session_, &UnitSession::connectionChanged, this, [this](bool connected) {
        if (connected) follow();
    });
    follow();
}

void StatusOnlyControl::follow()
{
    if (!session_.connected())
        return;
    const QString name = localSocketName(session_.comm.deviceName());
    if (server_.localName() == name)
        return;
    QString error;
    if (!server_.listenLocal(name, &error))
        qWarning("control socket for %s: %s", qPrintable(session_.comm.portLabel()), qPrintable(error));
}

} // namespace qor::control
