/*
 * Passes the gate's commands to TComm only while `connected` is set. The two module helpers build
 * their frames with Cmd and hand them to SendCommand, so they obey the same gate.
 */
#include "link/LinkGate.h"

#include "link/Comm.h"
#include "link/Commands.h"

void LinkGate::SendCommand(const QByteArray& payload, CallSite where)
{
    if (connected) comm_.Send(payload, where);
}

void LinkGate::SendModuleParam(int block, int slot, uint32_t word, CallSite where)
{
    SendCommand(Cmd::moduleParam(block, slot, word), where);
}

void LinkGate::SendModulePlace(uint32_t word, CallSite where)
{
    SendCommand(Cmd::modulePlace(word), where);
}
