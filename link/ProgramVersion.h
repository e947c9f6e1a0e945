#pragma once
// The version the programs were built with (major.minor.patch.tweak from the build), and
// its text for the About windows.
#include <QString>

#ifndef QOR_VERSION_MAJOR
#define QOR_VERSION_MAJOR 0
#define QOR_VERSION_MINOR 0
#define QOR_VERSION_PATCH 0
#define QOR_VERSION_TWEAK 0
#endif

namespace qor {

struct VersionNumbers {
    long majorNo, minorNo, patchNo, tweakNo;
};

// An empty tweak part expands to nothing; "+ 0" turns that into 0.
inline constexpr VersionNumbers programVersion{long(QOR_VERSION_MAJOR + 0), long(QOR_VERSION_MINOR + 0),
                                               long(QOR_VERSION_PATCH + 0), long(QOR_VERSION_TWEAK + 0)};

// "<product> 1.00 00.01" for version 1.0.0.1: major.minor build.release.
inline QString versionText(const char* product, const VersionNumbers& v)
{
    return QString::asprintf("%s %ld.%02ld %02ld.%02ld", product, v.majorNo, v.minorNo, v.patchNo, v.tweakNo);
}

} // namespace qor
