#include "control/ControlName.h"

#include "control/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace qor::control {

QString controlFolder(QString* error)
{
    // The session's runtime folder is made by the system, private to this user; anything
    // else there (a link, a shared folder) is passed over for the temporary folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && trustPrivateFolder(runtime, false, nullptr)) {
        const QString folder = QDir(runtime).filePath(QStringLiteral("qor"));
        return trustPrivateFolder(folder, true, error) ? folder : QString();
    }
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("qor-%1").arg(::geteuid()));
    return trustPrivateFolder(folder, true, error) ? folder : QString();
}

QString localSocketName(const QString& device)
{
    // The path as given, made absolute, not where a link points: the name must stay the
    // same while the device is unplugged and after it comes back under another node.
    const QString key = device.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)
        ? device.toLower()
        : QDir::cleanPath(QFileInfo(device).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("qor-control-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

QString localSocketPath(const QString& device, QString* error)
{
    const QString folder = controlFolder(error);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(localSocketName(device));
}

} // namespace qor::control
