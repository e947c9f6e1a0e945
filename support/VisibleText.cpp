/*
 * Walks the text one UTF-16 unit at a time, copying printable units and replacing each control
 * unit with \xNN.
 */
#include "support/VisibleText.h"

namespace qor {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

} // namespace

QString visibleText(const QString& text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!isControl(c) || (keepLineBreaks && (c == u'\n' || c == u'\t'))) {
            out += ch;
            continue;
        }
        // Control units stop at 0x9F, so two hex digits always suffice: ESC, 0x1B, becomes \x1b.
        out += QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace qor
