/*
 * Turns raw name bytes into quoted printable text; for example, byte 0x1B becomes \x1b and a
 * double quote becomes \".
 */
#include "presets/NameText.h"

namespace qor {

QString quotedName(const std::string& bytes)
{
    QString out = QStringLiteral("\"");
    for (unsigned char c : bytes) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else if (c == '"' || c == '\\')
            out += QStringLiteral("\\") + QChar(c);
        else
            out += QChar(c);
    }
    return out + QLatin1Char('"');
}

} // namespace qor
