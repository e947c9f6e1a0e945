#pragma once
// Where the local control socket of the program that holds a port lives, and its name: one
// name per device path (as given, made absolute; a link and its target are two names) and
// per user, so `qorctl -com X` finds the panel or service that opened the same X.
//
// The sockets live in a folder only this user can write: "qor" in $XDG_RUNTIME_DIR when
// that is a private folder of this user (mode 0700, not a link), else "qor-<uid>" in the
// temporary folder ($TMPDIR or /tmp), made with mode 0700 and checked before each use.
#include <QString>

namespace qor::control {

// The folder for control sockets, made when missing; empty with the reason (naming the
// folder, what is wrong and how to fix it) when it cannot be trusted.
QString controlFolder(QString* error = nullptr);

// The socket's file name for `device` as the programs open it (a path, or "tcp://HOST:PORT").
QString localSocketName(const QString& device);

// The socket's full path in controlFolder(); empty with the reason when the folder cannot
// be trusted.
QString localSocketPath(const QString& device, QString* error = nullptr);

} // namespace qor::control
