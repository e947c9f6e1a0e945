// A preset as text in its editors' own units, for people and for diffs.
#pragma once

#include "modules/ModuleKnobs.h"
#include "modules/PresetFileView.h"

#include <QStringList>

namespace qor::modules {

// The word of a module in a record (the input word for the input).
uint32_t moduleWordOf(const PresetRecord& r, const Module& m);

// The name of the module at a chain slot, or its id when no module has it.
QString chainEntryText(uint8_t id);

// "ratio 4.0 : 1" for pots and choices, "on"/"off" or "phantom on" for switches.
QString knobLine(const Knob& k, uint32_t word);

// One module line: "compressor on: ratio 4.0 : 1 | threshold -20 dB | ...";
// "input: phantom off | source mic 1 | ..."; "phase off".
QString moduleLine(const Module& m, uint32_t word);

// The lines of one preset: its label, the chain, then a line per module in chain order
// (modules the chain leaves out last, marked so).
QStringList presetText(const PresetSlot& slot, const PresetRecord& r);

} // namespace qor::modules
