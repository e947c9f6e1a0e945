/*
 * Runs the three steps of a marked write in a fixed order: clear the marker, run the caller's data
 * writer, set the marker. The first step that fails decides the result, and nothing after it is
 * sent.
 */
#include "link/MarkedWrite.h"

#include "link/Comm.h"
#include "link/Commands.h"

namespace qor {

namespace {

bool writeMarker(TComm& comm, uint32_t address, uint8_t value, int tries)
{
    // One byte at the marker address, sent up to `tries` times until acknowledged; SendUntil
    // returning 0 is the success.
    return SendUntil(comm, Cmd::memWrite(address, &value, 1), tries, TComm::Acknowledged) == 0;
}

}  // namespace

MarkedWriteResult writeMarked(TComm& comm, const MarkedWrite& w)
{
    if (!writeMarker(comm, w.markerAddress, ClearedMarker, w.tries))
        return MarkedWriteResult::MarkerNotCleared;
    // An empty writeData sends no data, so the write only clears and then sets the marker.
    if (w.writeData && !w.writeData())
        return MarkedWriteResult::DataFailed;
    if (!writeMarker(comm, w.markerAddress, w.marker, w.tries))
        return MarkedWriteResult::MarkerNotSet;
    return MarkedWriteResult::Written;
}

}  // namespace qor
