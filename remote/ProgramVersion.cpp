#include "remote/ProgramVersion.h"

#ifndef QOR_VERSION_MAJOR
#define QOR_VERSION_MAJOR 0
#define QOR_VERSION_MINOR 0
#define QOR_VERSION_PATCH 0
#define QOR_VERSION_TWEAK 0
#endif

namespace qor {

QString remoteSoftwareVersionText(long major, long minor, long patch, long tweak)
{
    return QString::asprintf("QOR Remote Software %ld.%02ld %02ld.%02ld", major, minor, patch, tweak);
}

QString remoteSoftwareVersionText()
{
    // An empty tweak part expands to nothing; "+ 0" turns that into 0.
    return remoteSoftwareVersionText(long(QOR_VERSION_MAJOR + 0), long(QOR_VERSION_MINOR + 0),
                                     long(QOR_VERSION_PATCH + 0), long(QOR_VERSION_TWEAK + 0));
}

} // namespace qor
