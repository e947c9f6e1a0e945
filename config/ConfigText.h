// The configuration record in words: every field with the caption the window
// gives it and the item it shows (for `qorctl config-show`).
#pragma once

#include "config/ConfigRecord.h"

#include <QStringList>

namespace qor::config {

// One "Caption: value" line per field. Values without an item are shown as
// "(none, stored 0xNN)". The version rule is applied to a copy first, as the
// window would.
QStringList describeRecord(const ConfigRecord& record);

}  // namespace qor::config
