/*
 * Builds the STATUS answer: the unit must first identify itself, then its status is read and
 * tagged with who answered and over which port.
 */
#include "control/StatusAnswer.h"

#include "control/ControlProtocol.h"
#include "link/Commands.h"
#include "link/LinkLost.h"
#include "link/UnitSession.h"
#include "link/UnitTexts.h"
#include "presets/UnitStatus.h"

namespace qor::control {

QByteArray statusAnswer(UnitSession& session, const QString& who)
{
    TComm& comm = session.comm;
    // A nonzero result means no answer; a lost link gets its own text.
    if (SendUntil(session.gate, Cmd::single(Cmd::Identify), Cmd::IdentifyTries, TComm::Answered) != 0)
        return errAnswer(comm.lost() ? linkLostText() : unittext::communicationProblem());
    const QString identity = QString::fromLatin1(reinterpret_cast<const char*>(comm.rxBuffer()), comm.EmpfAnz);
    UnitStatus s = readUnitStatus(session.gate, identity);
    s.source = QStringLiteral("%1 (%2)").arg(who, comm.portLabel());
    return okAnswer(s.oneLine());
}

}  // namespace qor::control
