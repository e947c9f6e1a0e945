#pragma once
// Asks a serial driver to pass received bytes on at once. USB adapters of the FTDI kind hold
// a short packet for a latency timer (16 ms by default) before handing it over, so every
// small answer of the unit would arrive up to 16 ms late; in low-latency mode they use 1 ms.

// True when the driver is now in low-latency mode. Ptys and many built-in ports refuse
// (false); that is harmless, they do not hold bytes back.
bool requestLowLatency(int fd);
