/*
 * Sends one preset word under a session token joined for the call and held until return. A block
 * below 0 goes out as InputSet, any other block as ModuleParam.
 */
#include "link/PresetWord.h"

#include "link/Commands.h"
#include "link/LinkGate.h"
#include "link/UnitSession.h"

void SendPresetWord(LinkGate& gate, int block, int slot, uint32_t word)
{
    SessionToken token = SessionToken::join(gate.comm());
    if (block < 0)
        gate.SendCommand(Cmd::inputSet(word));
    else
        gate.SendModuleParam(block, slot, word);
}
