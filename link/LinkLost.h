#pragma once
// What the programs tell the user when the unit's device went away mid-use.

#include "link/Comm.h"

#include <QString>

inline QString linkLostText()
{
    return QStringLiteral("Connection to the QOR digital lost. Check the cable and the adapter.");
}

// What a failed action tells the user, the one rule for every program: `text`; or, when
// the unit's device went away, the loss in its place (whatever failed failed because of
// it), and that once a loss: afterwards an empty text, the user has heard it. A
// `consequence` ("The configuration was not saved.") follows either on a line of its own.
inline QString failureText(TComm& comm, const QString& text, const QString& consequence = {})
{
    QString said = text;
    if (comm.lost())
        said = comm.takeLossReport() ? linkLostText() : QString();
    if (!said.isEmpty() && !consequence.isEmpty())
        said += QLatin1Char('\n') + consequence;
    return said;
}
