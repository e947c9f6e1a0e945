/*
 * Sends the request until a send ends Answered with exactly 16 bytes, which are copied to `out`.
 * The gate form checks `connected` first, so a closed gate returns false without sending.
 */
#include "link/ReadSixteen.h"

#include "link/Comm.h"
#include "link/LinkGate.h"

#include <cstring>

bool readSixteen(TComm& comm, const QByteArray& request, int tries, uint8_t* out, ShortAnswer shortAnswer)
{
    for (int t = 0; t < tries; ++t) {
        comm.Send(request);
        if (comm.State == TComm::Answered && comm.EmpfAnz == 16) {
            std::memcpy(out, comm.rxBuffer(), 16);
            return true;
        }
        // With Fails, an answer of the wrong length ends the read at once; a timeout or any other
        // State still uses the remaining tries.
        if (comm.State == TComm::Answered && shortAnswer == ShortAnswer::Fails)
            return false;
    }
    return false;
}

bool readSixteen(LinkGate& gate, const QByteArray& request, int tries, uint8_t* out, ShortAnswer shortAnswer)
{
    return gate.connected && readSixteen(gate.comm(), request, tries, out, shortAnswer);
}
