#include "control/StatusAnswer.h"
#include "control/StatusOnly.h"

#include "link/LinkLost.h"
#include "link/UnitSession.h"

namespace qor::control {

StatusOnlyControl::StatusOnlyControl(UnitSession& session, const QString& who, QObject* parent)
    : QObject(parent), session_(session), who_(who), dispatcher_(session.comm), server_(dispatcher_)
{
    dispatcher_.status = [this] {
        if (!session_.connected())
            return errAnswer(QStringLiteral("%1 has no connection to the unit").arg(who_));
        return statusAnswer(session_, who_);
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
    QString error;
    if (!server_.followDevice(session_.comm.deviceName(), &error))
        qWarning("control socket for %s: %s", qPrintable(session_.comm.portLabel()), qPrintable(error));
}

} // namespace qor::control
