#pragma once
// The unit's firmware version, as the About windows and `qorctl identify` show it.
#include <cstdint>
#include <optional>
#include <utility>

class TComm;

namespace qor {

// Sends GetVersion straight to the port, not through the link gate: the version shows
// whatever answers. The two answer bytes, or nothing when no answer of at least two
// bytes came (a shorter one would show its checksum or stale bytes as the version).
std::optional<std::pair<uint8_t, uint8_t>> QueryFirmwareVersion(TComm& comm);

} // namespace qor
