/*
 * Serves the control socket of a program that may only report status: the dispatcher's status
 * action asks the unit, recall is refused, and the server follows the session.
 */
#include "control/StatusAnswer.h"
#include "control/StatusOnly.h"

#include "link/LinkLost.h"
#include "link/UnitSession.h"

namespace qor::control {

// dispatcher_ is declared before server_, so it already exists when server_ is given it.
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
    server_.followSession(session_);
}

} // namespace qor::control
