#pragma once
#include <cstddef>
#include <cstdint>

namespace qor {

// CRC-16/CCITT-FALSE (polynomial 0x1021, MSB first, no reflection, no final XOR).
// Records, areas and files all start from 0xFFFF; passing the previous result as
// `init` continues a CRC over data held in several pieces.
uint16_t Crc16(const uint8_t* data, std::size_t length, uint16_t init = 0xFFFF);

} // namespace qor
