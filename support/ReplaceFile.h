#pragma once

#include <QByteArray>
#include <QString>

namespace qor {

// Saves data as the file at path without ever leaving a damaged file behind:
// the data goes to a temporary file in the same folder, every byte checked
// (a short write on a full disk fails the save), and only then is it renamed
// over path. On failure the old file is untouched and error says why. A file
// the user may not write, or one without any write permission, is refused.
bool replaceFile(const QString& path, const QByteArray& data, QString* error = nullptr);

// Why replaceFile would refuse path before writing anything (a read-only file,
// or one the user may not write); empty when it may be replaced or does not
// exist. Lets a command refuse before it does the work that yields the data.
QString replaceRefusal(const QString& path);

} // namespace qor
