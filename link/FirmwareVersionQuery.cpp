#include "link/FirmwareVersionQuery.h"

#include "link/Comm.h"
#include "link/Commands.h"
#include "link/UnitSession.h"

namespace qor {

std::optional<std::pair<uint8_t, uint8_t>> QueryFirmwareVersion(TComm& comm)
{
    // A dialog asks: an action of its own, or part of the one that opened it.
    SessionToken token = SessionToken::join(comm);
    if (SendUntil(comm, Cmd::single(Cmd::GetVersion), Cmd::GetVersionTries, TComm::Answered) != 0 || comm.EmpfAnz < 2)
        return std::nullopt;
    return std::make_pair(comm.rxBuffer()[0], comm.rxBuffer()[1]);
}

} // namespace qor
