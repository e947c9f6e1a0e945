#pragma once
// Text that came from outside (the unit's preset names, files, another program's answer)
// shown in a terminal, a log or an answer line: control characters (C0, C1 and DEL) are
// replaced by a visible "\xNN", so the text can neither steer a terminal nor break a line.
#include <QString>

namespace qor {

// Every control character escaped; with `keepLineBreaks`, "\n" and "\t" stay as they are
// (the program's own multi-line messages).
QString visibleText(const QString& text, bool keepLineBreaks = false);

} // namespace qor
