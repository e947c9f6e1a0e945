/*
 * Builds the default record (magic, version 1.0, replace-internal-preset byte 1, all else zero)
 * and applies the 1.0 rule, which clears bytes 20 to 55.
 */
#include "config/ConfigRecord.h"

namespace qor::config {

ConfigRecord ConfigRecord::defaults()
{
    ConfigRecord r;
    r.setMagic();
    r.setVersion(1, 0);
    r.set(ReplaceInternalPresetOffset, 1);
    return r;
}

bool ConfigRecord::applyVersionRule()
{
    if (versionMajor() != 1 || versionMinor() != 0)
        return false;
    for (int i = LevelRefOffset; i < Size; ++i)
        set(i, 0);
    return true;
}

}  // namespace qor::config
