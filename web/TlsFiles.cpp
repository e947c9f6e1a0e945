#include "web/TlsFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/stat.h>

namespace qor::web {

namespace {

// Takes the descriptor of the one connection it accepts, so a TLS socket can be made on it.
class OneAccept : public QTcpServer {
public:
    qintptr descriptor = -1;

protected:
    void incomingConnection(qintptr fd) override
    {
        if (descriptor < 0) descriptor = fd;
    }
};

// Starts the server side of a handshake with this configuration on a loopback connection:
// the TLS library checks there, before a byte is sent, that the key belongs to the
// certificate.
bool keyFitsCertificate(const QSslConfiguration& config, QString* why)
{
    OneAccept listener;
    if (!listener.listen(QHostAddress::LocalHost, 0)) return true;  // nothing to try it on: the first client will tell
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    if (!listener.waitForNewConnection(2000) || listener.descriptor < 0) return true;
    QSslSocket server;
    if (!server.setSocketDescriptor(listener.descriptor)) return true;
    server.setSslConfiguration(config);
    server.startServerEncryption();
    // The TLS library reports a key of another certificate as an internal error.
    const bool fits = server.error() == QAbstractSocket::UnknownSocketError;
    if (!fits) *why = server.errorString().remove(QRegularExpression(QStringLiteral("[: ]+$")));
    server.abort();
    client.abort();
    return fits;
}

bool fail(QString* error, const QString& why)
{
    if (error) *error = why;
    return false;
}

} // namespace

bool loadTlsFiles(const QString& certFile, const QString& keyFile, QSslConfiguration* config, QString* error)
{
    if (!QSslSocket::supportsSsl())
        return fail(error, QStringLiteral("TLS is not available: the system's TLS library (OpenSSL) could not be loaded"));
    QFile cert(certFile);
    if (!cert.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read the certificate file %1: %2").arg(certFile, cert.errorString()));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(cert.read(1 << 20), QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull())
        return fail(error, QStringLiteral("%1 holds no PEM certificate (\"-----BEGIN CERTIFICATE-----\")").arg(certFile));

    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read the key file %1: %2").arg(keyFile, key.errorString()));
    struct stat st {};
    if (::fstat(key.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(error, QStringLiteral("the key file %1 is not a plain file").arg(keyFile));
    if (st.st_mode & (S_IROTH | S_IWOTH | S_IWGRP))
        return fail(error, QStringLiteral("the key file %1 can be %2 by other users (mode %3): chmod 600 %1")
                               .arg(keyFile, st.st_mode & (S_IWOTH | S_IWGRP) ? QStringLiteral("changed") : QStringLiteral("read"))
                               .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    const QByteArray pem = key.read(1 << 20);
    if (pem.contains("ENCRYPTED"))
        return fail(error, QStringLiteral("the key in %1 is protected by a passphrase: give the server an unencrypted key "
                                          "(openssl pkey -in KEY -out PLAIN) in a file only its user can read")
                               .arg(keyFile));
    QSslKey privateKey;
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        privateKey = QSslKey(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!privateKey.isNull()) break;
    }
    if (privateKey.isNull())
        return fail(error, QStringLiteral("%1 holds no PEM private key (RSA or EC, \"-----BEGIN PRIVATE KEY-----\")").arg(keyFile));

    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificateChain(chain);
    c.setPrivateKey(privateKey);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificates
    c.setProtocol(QSsl::TlsV1_2OrLater);
    QString why;
    if (!keyFitsCertificate(c, &why))
        return fail(error, QStringLiteral("the key in %1 does not belong to the certificate in %2, or the TLS library cannot use them (%3)").arg(keyFile, certFile, why));
    *config = c;
    return true;
}

} // namespace qor::web
