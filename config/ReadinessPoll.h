// Waiting for the unit after a block preparation: it answers no read until the
// block is ready. Shared by the configuration transfers and the firmware
// update, so both can be cancelled by the user in the same way.
#pragma once

#include <cstdint>
#include <functional>

class TComm;

namespace qor {

enum class Readiness { Ready, NotReady, Cancelled, LineLost };

struct ReadinessWait {
    // Reads at most this many times; each unanswered read costs its answer window.
    int polls = 180;
    // Runs after each unanswered read (lets the window system run).
    std::function<void()> between;
    // Asked before each read: true ends the wait at once.
    std::function<bool()> cancelled;
};

// Sends MemRead at `address` until the unit answers with data. The answer's
// content is not used: it only says the unit is ready.
Readiness waitUntilReady(TComm& comm, uint32_t address, const ReadinessWait& how);

}  // namespace qor
