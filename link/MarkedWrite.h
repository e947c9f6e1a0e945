// A write that the unit takes as whole only by its marker byte, the one routine of the
// configuration save and the firmware update: the marker is cleared first, then the data
// frames go out each with its acknowledgement, and only after the last of them the
// marker is set. A write that breaks off anywhere leaves no marker standing over data
// that is only partly written (0xFF is what an erased byte holds, so on a block the
// preparation erased, clearing changes nothing). The caller holds the session token.
#pragma once

#include <cstdint>
#include <functional>

class TComm;

namespace qor {

enum class MarkedWriteResult {
    Written,
    MarkerNotCleared,  // nothing of the data was sent
    DataFailed,        // `writeData` stopped (a frame not acknowledged, or cancelled)
    MarkerNotSet,      // the data went through, the marker's write was not acknowledged
};

struct MarkedWrite {
    uint32_t markerAddress = 0;
    uint8_t marker = 0;
    // Sends of each marker write until it is acknowledged.
    int tries = 4;
    // Sends every data frame with its acknowledgement; false ends the write.
    std::function<bool()> writeData;
};

inline constexpr uint8_t ClearedMarker = 0xFF;

MarkedWriteResult writeMarked(TComm& comm, const MarkedWrite& w);

}  // namespace qor
