// Configuration files (*.tlq and the optional default "tlq.cfg"): the raw
// 56-byte record, nothing before or after it.
#pragma once

#include "config/ConfigRecord.h"

#include <QString>

namespace qor::config {

// Reads up to 56 bytes from the start of the file over `record` (bytes not in
// the file keep their value). False with a reason when the file cannot be
// opened or read; `record` is then unchanged.
bool readConfigFile(const QString& path, ConfigRecord& record, QString* error = nullptr);

// Writes the 56 bytes through a temporary file that replaces `path` only once
// it is complete, so a failed save leaves the previous file intact.
bool writeConfigFile(const QString& path, const ConfigRecord& record, QString* error = nullptr);

}  // namespace qor::config
