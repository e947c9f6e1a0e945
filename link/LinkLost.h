#pragma once
// What the programs tell the user when the unit's device went away mid-use.

#include <QString>

inline QString linkLostText()
{
    return QStringLiteral("Connection to the QOR digital lost. Check the cable and the adapter.");
}
