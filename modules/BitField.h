// One bit field of a module's 32-bit parameter word. Editors change only the
// bits of the field they write and keep every other bit of the word.
#pragma once

#include <cstdint>

namespace qor::editors {

struct BitField {
    int shift = 0;
    int width = 1;
    bool isSigned = false;  // read back as a two's-complement number of its width

    constexpr uint32_t lowMask() const { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u; }
    constexpr uint32_t mask() const { return lowMask() << shift; }

    constexpr int32_t get(uint32_t word) const
    {
        const uint32_t raw = (word >> shift) & lowMask();
        if (isSigned && width < 32 && (raw & (1u << (width - 1))))
            return int32_t(int64_t(raw) - (int64_t(1) << width));
        return int32_t(raw);
    }

    // Clears the field and stores v (cut to the field's width).
    constexpr uint32_t put(uint32_t word, int32_t v) const
    {
        return (word & ~mask()) | ((uint32_t(v) & lowMask()) << shift);
    }
};

// Bit 28: the module is on (in the input word: phantom power).
inline constexpr uint32_t OnBit = 0x10000000u;

} // namespace qor::editors
