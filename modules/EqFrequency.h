// The equaliser's frequency steps (about a sixth of an octave, 22 Hz to 20 kHz)
// and the logarithmic pot scale it is shown on.
#pragma once

#include <array>

namespace qor::editors {

inline constexpr std::array<int, 60> EqFrequencies = {
    22,    25,    28,    32,    36,    40,    45,    50,    56,    63,    71,    80,
    90,    100,   112,   125,   140,   160,   180,   200,   224,   250,   280,   315,
    355,   400,   450,   500,   560,   630,   710,   800,   900,   1000,  1120,  1250,
    1400,  1600,  1800,  2000,  2240,  2500,  2800,  3150,  3550,  4000,  4500,  5000,
    5600,  6300,  7100,  8000,  9000,  10000, 11200, 12500, 14000, 16000, 18000, 20000};

// Pot position 0..100 -> frequency in Hz.
int eqFrequencyFromPot(int p);
// Frequency in Hz -> pot position on a logarithmic scale; 0 for 0 Hz or less.
int eqPotFromFrequency(int hz);

} // namespace qor::editors
