#pragma once
#include <QString>

namespace qor {

// "QOR Remote Software 1.00 00.01" for version 1.0.0.1: the four parts of the
// program's own version as major.minor build.release.
QString remoteSoftwareVersionText(long major, long minor, long patch, long tweak);

// The text above for the version this program was built with.
QString remoteSoftwareVersionText();

} // namespace qor
