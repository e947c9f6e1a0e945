#pragma once
// One word of the playing preset sent to the unit: a module word (ModuleParam to its
// block and slot) or, for a block below 0, the input word (InputSet).
#include <cstdint>

class LinkGate;

// Sent as an action of its own (or within the caller's): nothing else starts while the
// word waits for its answer. The outcome is not examined, as for every knob word.
void SendPresetWord(LinkGate& gate, int block, int slot, uint32_t word);
