// What differs between two preset files of one kind, said in the editors' units:
//   12 "News": compressor ratio 4.0 : 1 -> 6.0 : 1
//   12 "News": chain: expander moved from slot 4 to slot 7
//   12 "News": chain: expander (slot 9) and compressor (slot 11) swapped
//   12 "News": chain: slots 5 to 8 reversed: eq1 eq2 eq3 eq4 -> eq4 eq3 eq2 eq1
//   3: name "PRESET 3" -> "Morning"
#pragma once

#include "modules/PresetFileView.h"

#include <QStringList>

namespace qor::modules {

// Both files accepted and cut to the size of `kind`. One line per difference; empty when equal.
QStringList unitDifferences(const QByteArray& a, const QByteArray& b, PresetFileKind kind);

// The lines for two records, each without the preset's label.
QStringList recordUnitDifferences(const PresetRecord& a, const PresetRecord& b);

} // namespace qor::modules
