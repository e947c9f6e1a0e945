#include "control/ControlName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace qor::control {

QString localSocketName(const QString& device)
{
    // The path as given, made absolute, not where a link points: the name must stay the
    // same while the device is unplugged and after it comes back under another node.
    const QString key = device.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)
        ? device.toLower()
        : QDir::cleanPath(QFileInfo(device).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The user id keeps two users' panels on one machine apart (the sockets live in a
    // shared folder; each is open to its owner only).
    return QStringLiteral("qor-control-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

} // namespace qor::control
