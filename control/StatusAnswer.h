#pragma once
// The answer to STATUS, the same in the panel, Tlq and the service: the unit identifies
// itself, then its firmware, active preset and card are read, all within the request's
// action (the caller holds the session token). `who` names the answering program.
#include <QByteArray>
#include <QString>

class UnitSession;

namespace qor::control {

QByteArray statusAnswer(UnitSession& session, const QString& who);

}  // namespace qor::control
