/*
 * Turns a typed path's leading "~" or "~/" into the home folder and leaves every other path
 * unchanged.
 */
#include "support/HomePath.h"

#include <QDir>

namespace qor {

QString ExpandHome(const QString& typed)
{
    if (typed == QLatin1String("~"))
        return QDir::homePath();
    if (typed.startsWith(QLatin1String("~/")))
        return QDir::homePath() + typed.mid(1);
    return typed;
}

} // namespace qor
