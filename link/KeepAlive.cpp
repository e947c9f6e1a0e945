/*
 * Drives the keep-alive timer. Each tick sends one KeepAlive command through the gate only if it
 * can take the session token. sendWithinAction sends the same command inside a running action,
 * unless a transaction is waiting.
 */
#include "link/KeepAlive.h"

#include "link/BackgroundWait.h"
#include "link/Commands.h"
#include "link/UnitSession.h"

KeepAlive::KeepAlive(LinkGate& gate, QObject* parent) : QObject(parent), gate_(gate)
{
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &KeepAlive::tick);
}

void KeepAlive::setOn(bool on)
{
    if (on == isOn())
        return;
    if (on)
        timer_.start();
    else
        timer_.stop();
}

bool KeepAlive::running() const
{
    return isOn() && gate_.connected && !gate_.comm().lost() && (!wanted_ || wanted_());
}

void KeepAlive::tick()
{
    // Checked before the token is taken, so a closed gate or an unwanted tick never takes it.
    if (!gate_.connected || (wanted_ && !wanted_()))
        return;
    // Whatever runs talks to the unit itself.
    if (SessionToken token = SessionToken::take(gate_.comm())) {
        // User input that arrives meanwhile is handled after it.
        BackgroundWait background;
        gate_.SendCommand(Cmd::single(Cmd::KeepAlive));
    }
}

void KeepAlive::sendWithinAction()
{
    if (gate_.comm().waiting())
        return;
    gate_.SendCommand(Cmd::single(Cmd::KeepAlive));
}
