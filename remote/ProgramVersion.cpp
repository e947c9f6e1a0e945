/*
 * Both overloads format a four-part version under the same caption; the second uses
 * programVersion.
 */
#include "remote/ProgramVersion.h"

#include "link/ProgramVersion.h"

namespace qor {

QString remoteSoftwareVersionText(long major, long minor, long patch, long tweak)
{
    return versionText("QOR Remote Software", {major, minor, patch, tweak});
}

QString remoteSoftwareVersionText()
{
    return versionText("QOR Remote Software", programVersion);
}

} // namespace qor
