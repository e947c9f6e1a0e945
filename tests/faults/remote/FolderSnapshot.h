#pragma once
// Names and bytes of every file in a folder, to show that a failed operation wrote nothing
// (no changed file, no file left behind).
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

using FolderSnapshot = std::map<QString, QByteArray>;

// Symbolic links (the simulator's port names) are listed by name only.
inline FolderSnapshot snapshotFolder(const QString& path)
{
    FolderSnapshot out;
    const QDir dir(path);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QByteArray bytes;
        if (!info.isSymLink()) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
        }
        out[info.fileName()] = bytes;
    }
    return out;
}

inline QStringList fileNames(const FolderSnapshot& s)
{
    QStringList out;
    for (const auto& [name, bytes] : s) out << name;
    return out;
}

// Where `now` stops being `fresh`, -1 when it is `fresh` throughout. A write that broke off
// leaves `fresh` up to that point and `old` after it.
inline int brokenOffAt(const QByteArray& now, const QByteArray& fresh)
{
    for (int i = 0; i < now.size() && i < fresh.size(); ++i)
        if (now[i] != fresh[i]) return i;
    return now.size() == fresh.size() ? -1 : int(std::min(now.size(), fresh.size()));
}
