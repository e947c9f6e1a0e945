#include "config/ControlBitmaps.h"

#include <QString>

static void initControlResources()
{
    // The resources live in a static library: register them explicitly.
    static const bool done = [] {
        Q_INIT_RESOURCE(controls);
        return true;
    }();
    (void)done;
}

namespace qor::config {

QPixmap controlBitmap(const char* name)
{
    initControlResources();
    return QPixmap(QStringLiteral(":/config/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

}  // namespace qor::config
