// Reads a freedesktop .desktop file the way a launcher does: the keys of the
// [Desktop Entry] group, and Exec= split into the program and its arguments.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

struct DesktopEntry {
    QMap<QString, QString> keys;  // raw values, string escapes undone
    QString error;                // empty when the file read cleanly

    static DesktopEntry read(const QString& path);
    // Exec= as argv: quoting and escapes undone, field codes (%f, %u, ...) dropped.
    QStringList execArgv() const;
};
