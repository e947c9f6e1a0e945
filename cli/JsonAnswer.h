#pragma once
// `recall --json` and `status --json`: one object on stdout, for scripts. The keys stay as
// they are; docs/studio-automation.md shows each form.
//
//   {"ok":true,"port":"COM3","answeredBy":"unit","identity":"QOR digital","firmware":"2.16",
//    "activePreset":{"number":"12","name":"News"},"card":true}               (status)
//   {"ok":true,"port":"COM3","answeredBy":"panel","preset":{"number":"12","name":"News"}}  (recall)
//   {"ok":false,"port":"COM3","error":{"cause":"silent","message":"..."}}
#include "presets/UnitStatus.h"

#include <QJsonObject>
#include <QString>

namespace qorctl {

// "unit", "panel", "service", "Tlq" from a status source such as "panel (COM3)".
QString answererOf(const QString& source);
// The port named in a status source ("COM3" of "panel (COM3)").
QString portOf(const QString& source);

// What the program holding `device` is to a script: "panel", "service", "Tlq", or "holder"
// when its lock does not tell.
QString holderRole(const QString& device);

QJsonObject statusJson(const qor::UnitStatus& status);
// `nowPlaying` as a recall answers it: "12 News".
QJsonObject recallJson(const QString& port, const QString& answeredBy, const QString& nowPlaying);
// `port` empty: null (no port was found to name).
QJsonObject failureJson(const QString& port, const QString& cause, const QString& message);

// The object on one line of stdout.
void printJson(const QJsonObject& object);

} // namespace qorctl
