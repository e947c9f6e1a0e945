// Documents of version 1: keys sorted, and some knobs under the captions the windows
// showed, which now name other knobs. They are read as today's documents once their
// knob keys are renamed.
#pragma once

#include "modules/ModuleKnobs.h"

#include <QJsonObject>
#include <QString>

namespace qor::modules::document {

// The knob key a version-1 document's `oldKey` of module m stands for today; null when
// that key was not renamed.
const char* version1RenamedKey(const Module& m, const QString& oldKey);

// A module's object of a version-1 document with its knob keys renamed to today's.
QJsonObject version1CurrentKeys(const Module& m, const QJsonObject& o);

} // namespace qor::modules::document
