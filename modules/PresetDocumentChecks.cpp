/*
 * Checks JSON values one at a time against a type, a range or a fixed shape, and writes the
 * decoded result to an out parameter. Each check returns false through fail, which overwrites
 * error with one message in the form "place: what", so the message left is from the last check
 * that failed. Callers stop at their first false.
 */
#include "modules/PresetDocumentChecks.h"

#include <QRegularExpression>

#include <cmath>

namespace qor::modules::document {

bool JsonChecks::fail(const QString& place, const QString& what)
{
    // An empty place gives the bare message, as for root-level problems.
    error = place.isEmpty() ? what : place + QStringLiteral(": ") + what;
    return false;
}

bool JsonChecks::onlyKeys(const QJsonObject& o, const QStringList& keys, const QString& place)
{
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!keys.contains(it.key())) return fail(place, QStringLiteral("unknown key \"%1\"").arg(it.key()));
    return true;
}

bool JsonChecks::integer(const QJsonValue& v, qint64 lo, qint64 hi, const QString& place, qint64& out)
{
    // A value that is not a number reads as NaN here, and NaN fails the whole-number test below.
    // For the range 0 to 0xFFFFFFFF, 3.5 fails the floor test and 4294967296 fails the upper
    // bound.
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || d != std::floor(d) || d < double(lo) || d > double(hi))
        return fail(place, QStringLiteral("expected a whole number from %1 to %2").arg(lo).arg(hi));
    out = qint64(d);
    return true;
}

bool JsonChecks::hexWord(const QJsonValue& v, const QString& place, uint32_t& out)
{
    bool ok = false;
    const QString s = v.toString();
    // Only text starting with "0x" and at most ten characters long is parsed, so "0x1F" gives 31.
    // Anything else leaves out at 0 with ok false.
    out = s.startsWith(QLatin1String("0x")) && s.size() <= 10 ? s.mid(2).toUInt(&ok, 16) : 0;
    if (!v.isString() || !ok) return fail(place, QStringLiteral("expected a hex word such as \"0x00000000\""));
    return true;
}

bool JsonChecks::hexData(const QJsonValue& v, int bytes, const QString& place, QByteArray& out)
{
    const QString s = v.toString();
    const QByteArray raw = QByteArray::fromHex(s.toLatin1());
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9a-fA-F]*$"));
    // Both the length and the digit pattern must hold: for 3 bytes, "00ff10" passes, while "00ff1"
    // and "00fg10" fail.
    if (!v.isString() || s.size() != 2 * bytes || !hexDigits.match(s).hasMatch())
        return fail(place, QStringLiteral("expected %1 bytes in hex").arg(bytes));
    out = raw;
    return true;
}

bool JsonChecks::latin1(const QJsonValue& v, int maxChars, const QString& place, QByteArray& out)
{
    if (!v.isString()) return fail(place, QStringLiteral("expected a text"));
    const QString s = v.toString();
    for (QChar c : s)
        if (c.unicode() > 0xFF || c.unicode() == 0)
            return fail(place, QStringLiteral("character U+%1 cannot be stored").arg(c.unicode(), 4, 16, QLatin1Char('0')));
    if (s.size() > maxChars) return fail(place, QStringLiteral("longer than %1 characters").arg(maxChars));
    out = s.toLatin1();
    return true;
}

} // namespace qor::modules::document
