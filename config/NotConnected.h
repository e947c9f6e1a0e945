// What a transfer says when it is started while the unit's line is gone.
#pragma once

#include <QString>

namespace qor {

inline QString notConnectedText()
{
    return QStringLiteral("The QOR digital is not connected. Check the cable and the adapter, then try again.");
}

}  // namespace qor
