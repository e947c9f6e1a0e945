/*
 * Returns an 8-point "MS Sans Serif" font with a sans-serif style hint.
 */
#include "config/DialogFont.h"

#include <QStringList>

namespace qor::config {

QFont dialogFont()
{
    // Registered once per process: where that family is missing, Qt tries the listed families in
    // order.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                                    QStringLiteral("Helvetica")});
        return true;
    }();
    (void)substituted;
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

}  // namespace qor::config
