#include "link/Reconnect.h"

#include "link/BackgroundWait.h"
#include "link/Comm.h"
#include "link/Commands.h"
#include "link/PortSearch.h"
#include "link/UnitSession.h"

Reconnect::Reconnect(TComm& comm, QObject* parent) : QObject(parent), comm_(comm)
{
    connect(&timer_, &QTimer::timeout, this, [this] { probe(); });
}

void Reconnect::start(std::vector<ProbeTarget> ports)
{
    ports_ = ports.empty() ? std::vector<ProbeTarget>{{comm_.Com, comm_.Device}} : std::move(ports);
    next_ = 0;
    timer_.start(intervalMs);
}

void Reconnect::stop()
{
    timer_.stop();
}

bool Reconnect::probe()
{
    // Never under an action: one broken off by the loss must end on a lost line, with
    // nothing more sent, before the line may come back.
    if (!SessionToken::available(comm_) || ports_.empty()) return false;
    const ProbeTarget target = ports_[next_ % ports_.size()];
    ++next_;
    bool unit = false;
    {
        SessionToken token = SessionToken::take(comm_);
        BackgroundWait wait;
        comm_.Com = target.com;
        comm_.Device = target.device;
        comm_.Open();
        if (!comm_.isOpen()) return false;
        // One try a tick: a silent device costs one answer window, not the search's five.
        if (SendUntil(comm_, Cmd::single(Cmd::Identify), 1, TComm::Answered) != 0) return false;
        unit = identifiesUnit(comm_);
    }
    // Something that is not the unit answers there: go on to the next port.
    if (!unit) return false;
    timer_.stop();
    // Outside the wait, with input delivered: whoever hears of it may talk to the unit.
    emit found(true);
    return true;
}
