#include "remote/SkinBudget.h"

namespace qor {

bool SkinBudget::take(qint64 bytes)
{
    if (bytes < 0 || bytes > limit_ - used_)
        return false;
    used_ += bytes;
    return true;
}

} // namespace qor
