// Where the file dialogs of both programs open when no file is chosen yet.
// The working folder holds the skin and the manual; installed, it belongs to
// the system and nobody can save there, so a save would only fail later.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace qor {

inline QString fileDialogFolder(const QString& workingFolder = QDir::currentPath(),
                                const QString& home = QDir::homePath())
{
    const QFileInfo folder(workingFolder);
    return folder.isDir() && folder.isWritable() ? workingFolder : home;
}

}  // namespace qor
