#include "link/UnitSession.h"

#include <QTimer>

SessionToken::SessionToken(TComm* comm) : comm_(comm)
{
    ++comm_->actions_;
}

SessionToken SessionToken::take(TComm& comm)
{
    return comm.idle() ? SessionToken(&comm) : SessionToken();
}

SessionToken SessionToken::join(TComm& comm)
{
    return SessionToken(&comm);
}

SessionToken& SessionToken::operator=(SessionToken&& o) noexcept
{
    if (this != &o) {
        release();
        comm_ = o.comm_;
        o.comm_ = nullptr;
    }
    return *this;
}

void SessionToken::release()
{
    if (!comm_)
        return;
    TComm* c = comm_;
    comm_ = nullptr;
    if (--c->actions_ == 0)
        emit c->actionsEnded();
}

UnitSession::UnitSession(QObject* parent) : QObject(parent)
{
    // Queued: the loss may be noticed inside a wait, and is handled after it.
    connect(&comm, &TComm::linkLost, this, &UnitSession::lineLost, Qt::QueuedConnection);
    // Queued too: the token is given back deep inside the action's handler.
    connect(&comm, &TComm::actionsEnded, this, [this] {
        if (reportPending_)
            reportLossWhenIdle();
    }, Qt::QueuedConnection);
    connect(&reconnect, &Reconnect::found, this, [this](bool unit) {
        // Something else answers there: the probe goes on to the next port.
        if (unit)
            setConnected(true);
    });
}

bool UnitSession::start(const QStringList& args, SearchUi& ui)
{
    bool found = false;
    bool goOn;
    {
        SessionToken token = SessionToken::join(comm);
        goOn = SearchPort(comm, args, ui, &found);
    }
    // A line that went away during the search: the search window has said so.
    comm.takeLossReport();
    reportPending_ = false;
    if (!goOn)
        return false;
    // Nothing was selected yet, so there is nothing to tell about the first connection.
    probe_ = searchedPorts(args);
    gate.connected = found;
    if (!found)
        reconnect.start(probe_);
    return true;
}

void UnitSession::setConnected(bool connected, std::vector<ProbeTarget> probe)
{
    const bool changed = gate.connected != connected;
    gate.connected = connected;
    if (connected) {
        reconnect.stop();
        if (changed && lostSinceConnected_)
            comm.countReconnect();
        lostSinceConnected_ = false;
    } else {
        if (!probe.empty())
            probe_ = std::move(probe);
        if (probe_.empty())
            probe_ = {{comm.Com, comm.Device}};
        reconnect.start(probe_);
    }
    if (changed)
        emit connectionChanged(connected);
}

QStringList UnitSession::searchedLabels() const
{
    QStringList out;
    for (const ProbeTarget& t : probe_)
        out << (t.device.isEmpty() ? QStringLiteral("COM%1").arg(t.com) : t.device);
    return out;
}

void UnitSession::lineLost()
{
    // Already found again.
    if (!comm.lost())
        return;
    // A line that drops under a probe while the unit is away (a device server that takes
    // the connection, then closes it) is no new loss: the user has been told, the probes go on.
    if (!gate.connected) {
        comm.takeLossReport();
        return;
    }
    // Probe the port that went away first, then the others the search knew.
    std::vector<ProbeTarget> ports{{comm.Com, comm.Device}};
    for (const ProbeTarget& t : probe_)
        if (t.com != comm.Com || t.device != comm.Device)
            ports.push_back(t);
    probe_ = ports;
    lostSinceConnected_ = true;
    setConnected(false);
    reportPending_ = true;
    reportLossWhenIdle();
}

void UnitSession::reportLossWhenIdle()
{
    // An action that runs tells the user itself (its failure is the loss); what is left
    // is told once it has ended (actionsEnded), never inside another wait.
    if (!SessionToken::available(comm) || reporting_)
        return;
    reportPending_ = false;
    if (!comm.takeLossReport() || !tellLoss)
        return;
    // The message is an action of its own: nothing starts under it, the reconnect
    // included, so the unit comes back after OK, not behind the user's back.
    SessionToken token = SessionToken::join(comm);
    reporting_ = true;
    tellLoss();
    reporting_ = false;
    // Drops while the message was open: the user has just been told.
    comm.takeLossReport();
}
