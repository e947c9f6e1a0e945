#pragma once
// Folders and socket files that only this user may have made: the control socket is
// trusted only where no other user can put one in its place.
#include <QString>

#include <sys/types.h>

namespace qor::control {

// `path` is a folder of this user (not a link to one) with mode 0700 exactly. With
// `create`, a missing folder is made so (mode 0700). False with the reason and the way
// out, naming the folder, when it is missing or cannot be trusted.
bool trustPrivateFolder(const QString& path, bool create, QString* error);

// What stands at `path`, looked at without following a link.
enum class PathKind { Missing, OwnSocket, Untrusted };
// Missing; a socket of this user; or anything else (a file, a link, a folder, a socket of
// another user), then `why` says what it is and whose: "is a symbolic link", "belongs to
// user 65534, not to you".
PathKind lookAtSocketPath(const QString& path, QString* why);

// The user at the other end of a connected local socket; -1 when it cannot be told.
qint64 peerUser(qintptr socketDescriptor);

} // namespace qor::control
