// The font of the configuration program's windows: "MS Sans Serif", 8 point,
// or its closest narrow look-alike where that is not installed.
#pragma once

#include <QFont>

namespace qor::config {

QFont dialogFont();

}  // namespace qor::config
