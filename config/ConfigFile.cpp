/*
 * Reads and writes the raw record bytes of a configuration file. Reading copies at most Size bytes
 * from the start of the file over the given record, so a short file changes only its leading
 * bytes. Writing hands all Size bytes to replaceFile. Reasons for failure come back through the
 * optional error string.
 */
#include "config/ConfigFile.h"

#include "support/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>

namespace qor::config {

bool readConfigFile(const QString& path, ConfigRecord& record, QString* error)
{
    // Checked before opening, so a directory is refused with its own reason.
    if (QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("Is a directory");
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    char buf[ConfigRecord::Size];
    qint64 got = 0;
    // Loops because a read may return fewer bytes than asked; 0 means end of file, so a 20-byte
    // file stops with got = 20.
    while (got < ConfigRecord::Size) {
        const qint64 n = f.read(buf + got, ConfigRecord::Size - got);
        if (n < 0) {
            if (error)
                *error = f.errorString();
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    // Bytes are copied only after reading has finished, so an error part-way leaves the record
    // unchanged.
    for (qint64 i = 0; i < got; ++i)
        record.set(static_cast<int>(i), static_cast<uint8_t>(buf[i]));
    return true;
}

bool writeConfigFile(const QString& path, const ConfigRecord& record, QString* error)
{
    const QByteArray bytes(reinterpret_cast<const char*>(record.data()), ConfigRecord::Size);
    return replaceFile(path, bytes, error);
}

}  // namespace qor::config
