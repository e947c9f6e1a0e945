/*
 * Parses skin numbers as "%d" and "%f" scans would, but without the locale and with range checks.
 * scanOne reads one integer, scanInts chains them over single commas, and the rectangle and point
 * parsers fill arrays preset with their defaults, so numbers left unread keep them. A default
 * given as text is first parsed against zeros.
 */
#include "remote/SkinValues.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <climits>

namespace qor {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// One "%d" at pos: blanks, optional sign, digits. Out-of-range numbers fail.
bool scanOne(const QByteArray& t, qsizetype& pos, int* out)
{
    qsizetype i = pos;
    while (i < t.size() && isSpace(t[i]))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    const qsizetype digits = i;
    long long v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        v = v * 10 + (t[i] - '0');
        // The cap is 2147483648 so "-2147483648" still fits before it is negated, and v can never
        // overflow.
        if (v > 2147483648LL)
            return false;
        ++i;
    }
    // A sign or blanks with no digit after them, or an empty string, fail without moving pos.
    if (i == digits)
        return false;
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    *out = int(v);
    // pos moves only on success, so the caller sees where the number ended.
    pos = i;
    return true;
}

} // namespace

int scanInts(const QString& text, int* out, int count)
{
    const QByteArray t = text.toLatin1();
    qsizetype pos = 0;
    for (int n = 0; n < count; ++n) {
        if (n > 0) {
            // "1, 2" reads both (blanks are allowed after the comma), but "1 ,2" stops after 1 and
            // returns 1.
            if (pos >= t.size() || t[pos] != ',')
                return n;
            ++pos;
        }
        if (!scanOne(t, pos, &out[n]))
            return n;
    }
    return count;
}

int scanInt(const QString& text, int def)
{
    int v = def;
    // When nothing is read v still holds def.
    scanInts(text, &v, 1);
    return v;
}

float scanFloat(const QString& text, float def)
{
    const QByteArray t = text.toLatin1();
    const char* p = t.constData();
    const char* end = p + t.size();
    while (p < end && isSpace(*p))
        ++p;
    // from_chars takes no plus sign; "+-1" is no number.
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-')
            return def;
    }
    // A skin writes "1.2" whatever the user's locale: strtof would stop at the
    // '.' under a locale with a decimal comma (QApplication adopts the user's).
    float v = 0.0f;
    const auto r = std::from_chars(p, end, v, std::chars_format::general);
    // No number at all, or one beyond float's range, gives def.
    if (r.ec != std::errc())
        return def;
    return v;
}

SkinRect SkinRect::cutTo(QSize window) const
{
    const SkinRect cut{std::max(x1, 0), std::max(y1, 0), std::min(x2, window.width() - 1),
                       std::min(y2, window.height() - 1)};
    // On an 800-wide window, x from -5 to 3 becomes 0 to 3; x from 900 to 950 ends at 799 before
    // it starts and becomes the empty 0,0,-1,-1 of width 0.
    if (cut.x2 < cut.x1 || cut.y2 < cut.y1)
        return SkinRect{0, 0, -1, -1};
    return cut;
}

SkinRect SkinRect::parse(const QString& text, const SkinRect& def)
{
    int v[4] = {def.x1, def.y1, def.x2, def.y2};
    scanInts(text, v, 4);
    return SkinRect{v[0], v[1], v[2], v[3]};
}

SkinRect SkinRect::parse(const QString& text, const QString& def)
{
    return parse(text, parse(def, SkinRect{}));
}

SkinPoint SkinPoint::parse(const QString& text, const SkinPoint& def)
{
    int v[2] = {def.x, def.y};
    scanInts(text, v, 2);
    return SkinPoint{v[0], v[1]};
}

SkinPoint SkinPoint::parse(const QString& text, const QString& def)
{
    return parse(text, parse(def, SkinPoint{}));
}

} // namespace qor
