#include "link/LinkGate.h"

#include "link/Comm.h"
#include "link/Commands.h"

void LinkGate::SendCommand(const QByteArray& payload)
{
    if (connected) comm_.Send(payload);
}

void LinkGate::SendModuleParam(int block, int slot, uint32_t word)
{
    SendCommand(Cmd::moduleParam(block, slot, word));
}

void LinkGate::SendModulePlace(uint32_t word)
{
    SendCommand(Cmd::modulePlace(word));
}
