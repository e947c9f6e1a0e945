#pragma once
// The texts every program shows about the unit, spelled exactly as the user has always
// read them (both spellings of the read error are the system's own: the capital R is the
// answer to a permission request).
#include <QString>

namespace unittext {

inline QString communicationProblem() { return QStringLiteral("QOR Communication Problem"); }
// A read that came back short or not at all.
inline QString errorReadingFromQor() { return QStringLiteral("Error reading from QOR."); }
// The unit's permissions could not be read before a save.
inline QString errorReadingPermissions() { return QStringLiteral("Error Reading from QOR."); }

}  // namespace unittext
