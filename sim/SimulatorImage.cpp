// Memory image files: the unit's memory and the card's, loaded and saved whole.
#include "sim/SimulatorImpl.h"

#include <QFile>
#include <QSaveFile>

namespace qorsim {

bool Simulator::loadImage(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Read one byte more than the largest valid image so an oversized file is caught.
    const QByteArray bytes = file.read(qint64(UnitMemorySize + CardMemorySize) + 1);
    std::lock_guard lock(d->mutex);
    QString why;
    if (!d->unit.setImage(bytes, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool Simulator::saveImage(const QString& path, QString* error) const
{
    QByteArray bytes;
    {
        std::lock_guard lock(d->mutex);
        bytes = d->unit.image();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace qorsim
