#pragma once
// Timing of the serial line that transactions count on.

#include <QtGlobal>

namespace linetiming {

// A frame's bytes take this long on the wire: 8N1 is ten bit times a byte.
constexpr qint64 wireUs(qint64 bytes, int baud)
{
    return baud > 0 ? bytes * 10 * 1000000 / baud : 0;
}
// The same, in whole milliseconds rounded up.
constexpr int wireMs(qint64 bytes, int baud)
{
    return int((wireUs(bytes, baud) + 999) / 1000);
}

// After a round that went unanswered (or other signs that the line may still carry an
// answer to an earlier frame), the next frame waits until the line has been quiet this
// long. An acknowledgement names no frame, so a late one that meets the next frame's
// window is taken for that frame's answer. A unit busy writing has been seen to answer
// 510 and 600 ms after a frame, up to 100 ms past the 500 ms window; 150 ms covers that
// with room for a loaded machine's scheduling, and costs time only after a failed round
// (a silent unit's 500 ms rounds take 650 ms).
inline constexpr int QuietGuardMs = 150;
// A line that never goes quiet (noise, a device that keeps sending) holds the next frame
// back no longer than this.
inline constexpr int QuietLimitMs = 1000;

}  // namespace linetiming
