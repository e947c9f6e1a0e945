#include "control/ControlName.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <unistd.h>

namespace qor::control {

QString localSocketName(const QString& device)
{
    QString key = device;
    const QFileInfo info(device);
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            key = canonical;
    }
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The user id keeps two users' panels on one machine apart (the sockets live in a
    // shared folder; each is open to its owner only).
    return QStringLiteral("qor-control-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

} // namespace qor::control
