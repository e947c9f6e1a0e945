// JSON values written by hand, for documents whose keys keep the order people read
// them in (QJsonDocument sorts every object's keys).
#pragma once

#include <QByteArray>
#include <QString>

namespace qor::modules {

// A JSON string literal of s, quotes included; control characters as \u00XX.
QByteArray jsonString(const QString& s);

} // namespace qor::modules
