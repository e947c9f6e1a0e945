#include "link/BlockPreparation.h"

#include "link/Comm.h"
#include "link/Commands.h"

namespace qor {

Readiness waitUntilReady(TComm& comm, uint32_t address, const ReadinessWait& how)
{
    const QByteArray poll = Cmd::memRead(address);
    for (int i = 0; i < how.polls; ++i) {
        if (how.cancelled && how.cancelled())
            return Readiness::Cancelled;
        comm.Send(poll);
        if (comm.State == TComm::Answered)
            return Readiness::Ready;
        // A device that went away answers nothing ever again: no point in the
        // remaining polls.
        if (comm.lost())
            return Readiness::LineLost;
        if (how.between)
            how.between();
    }
    // A cancel pressed during the last answer window still counts.
    if (how.cancelled && how.cancelled())
        return Readiness::Cancelled;
    return Readiness::NotReady;
}

Readiness prepareBlock(TComm& comm, const BlockPreparation& p)
{
    const QByteArray prepare = Cmd::prepareBlock(p.block);
    if (p.tries > 0) {
        if (SendUntil(comm, prepare, p.tries, TComm::Acknowledged) != 0)
            return comm.lost() ? Readiness::LineLost : Readiness::Refused;
    } else {
        comm.Send(prepare);
    }
    if (p.pause)
        p.pause(p.pauseMs);
    return waitUntilReady(comm, p.pollAddress, p.wait);
}

}  // namespace qor
