#pragma once
// Names from records and cards as printable quoted text.
#include <QString>

#include <string>

namespace qor {

// Name bytes in double quotes, safe to print on a terminal: control characters (also
// those from 0x7F to 0x9F) as \xNN, quote and backslash escaped, other bytes as Latin-1.
QString quotedName(const std::string& bytes);

} // namespace qor
