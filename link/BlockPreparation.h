// Preparing a block of the unit's memory for writing, the one routine of the preset
// save, the configuration save and the firmware update: the preparation command, a pause,
// then reads until the unit answers again (it answers no read while it prepares). The
// caller holds the session token throughout, so nothing else reaches the unit meanwhile.
#pragma once

#include <cstdint>
#include <functional>

class TComm;

namespace qor {

enum class Readiness { Ready, Refused, NotReady, Cancelled, LineLost };

struct ReadinessWait {
    // Reads at most this many times; each unanswered read costs its answer window.
    int polls = 180;
    // Runs after each unanswered read (lets the window system run).
    std::function<void()> between;
    // Asked before each read: true ends the wait at once.
    std::function<bool()> cancelled;
};

struct BlockPreparation {
    uint8_t block = 0;
    // Tries until the preparation is acknowledged; 0: sent once, its answer not
    // examined (the firmware update's way: its polls tell).
    int tries = 0;
    // The pause after the preparation, through `pause` (waits in the event loop).
    int pauseMs = 1000;
    std::function<void(int ms)> pause;
    // Where the readiness reads go, and how long they go on.
    uint32_t pollAddress = 0;
    ReadinessWait wait;
};

// Sends MemRead at `address` until the unit answers with data. The answer's
// content is not used: it only says the unit is ready.
Readiness waitUntilReady(TComm& comm, uint32_t address, const ReadinessWait& how);

// The preparation, the pause and the readiness reads. Refused: the preparation was not
// acknowledged (nothing was polled).
Readiness prepareBlock(TComm& comm, const BlockPreparation& p);

}  // namespace qor
