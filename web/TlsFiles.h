#pragma once
// The server's certificate and private key, from PEM files, checked before anything is
// served: both readable, a key file other users cannot read or change (its group may read
// it, as Debian's ssl-cert group does), no passphrase, and a key that belongs to the
// certificate.
#include <QSslConfiguration>
#include <QString>

namespace qor::web {

// False with why (naming the file and how to fix it) when the pair cannot serve.
bool loadTlsFiles(const QString& certFile, const QString& keyFile, QSslConfiguration* config, QString* error);

} // namespace qor::web
