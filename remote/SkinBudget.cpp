/*
 * Counts decoded picture bytes against a fixed limit; take() refuses anything past it.
 */
#include "remote/SkinBudget.h"

#include <algorithm>

namespace qor {

bool SkinBudget::take(qint64 bytes)
{
    // Comparing with the room left keeps used_ + bytes from overflowing.
    if (bytes < 0 || bytes > limit_ - used_)
        return false;
    used_ += bytes;
    return true;
}

void SkinBudget::give(qint64 bytes)
{
    used_ -= std::clamp<qint64>(bytes, 0, used_);
}

} // namespace qor
