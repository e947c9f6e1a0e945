#pragma once
// The name of the local control socket of the program that holds a port: one name per
// device path (as given, made absolute; a link and its target are two names) and per user,
// so `qorctl -com X` finds the panel or service that opened the same X.
#include <QString>

namespace qor::control {

// `device` as the programs open it (a path, or "tcp://HOST:PORT").
QString localSocketName(const QString& device);

} // namespace qor::control
