/*
 * Turns a password into its stored hex form and back, and checks typed text against it. Encoding
 * and decoding share the leading length pair and XorKey. A stored value that fails
 * isValidStoredPassword always decodes as DefaultStoredPassword.
 */
#include "config/maintenance/PasswordCodec.h"

#include <QRandomGenerator>

namespace qor {

// "QORdigital"
const char DefaultStoredPassword[] = "0A70C28FFA32D88C35F14847531C6D10FB35A6";

namespace {

constexpr uint8_t XorKey = 0x55;

int hexDigit(QChar c)
{
    // Upper-case only: a lower-case digit makes the whole stored value malformed, so it decodes as
    // the default.
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

int hexPair(const QString& s, int pos)
{
    // Both characters of the pair must exist, so a value cut short reads as malformed instead of
    // past its end.
    if (pos + 1 >= s.size()) return -1;
    const int hi = hexDigit(s[pos]);
    const int lo = hexDigit(s[pos + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

} // namespace

FillerSource defaultFillerSource()
{
    // bounded(255) yields 0..254, the range one filler pair holds.
    return [] { return int(QRandomGenerator::global()->bounded(255)); };
}

bool isStorablePassword(const QString& password)
{
    for (QChar c : password)
        if (c.unicode() > 0xFF) return false;
    return true;
}

QByteArray passwordBytes(const QString& password)
{
    return password.toLatin1();
}

QString encodePassword(const QString& password, const FillerSource& filler)
{
    const QByteArray p = passwordBytes(password).left(MaxPasswordLength);
    QString out = QString::asprintf("%02X", unsigned(p.size()));
    for (int i = 0; i < MaxPasswordLength; ++i) {
        // Example: "ab" gives "02", then 'a' 0x61 ^ 0x55 = 0x34 as "34", 'b' as "37", then 16
        // filler pairs, 38 characters in all; % 255 keeps a test's filler inside one pair.
        const unsigned v = i < p.size() ? (uint8_t(p[i]) ^ XorKey) : unsigned(filler()) % 255u;
        out += QString::asprintf("%02X", v);
    }
    return out;
}

bool isValidStoredPassword(const QString& stored)
{
    const int n = hexPair(stored, 0);
    if (n < 0 || n > MaxPasswordLength) return false;
    for (int i = 0; i < n; ++i)
        if (hexPair(stored, 2 + 2 * i) < 0) return false;
    return true;
}

QByteArray decodeStoredPassword(const QString& stored)
{
    const QString value = isValidStoredPassword(stored) ? stored : QString::fromLatin1(DefaultStoredPassword);
    const int n = hexPair(value, 0);
    QByteArray p;
    for (int i = 0; i < n; ++i)
        p.append(char(hexPair(value, 2 + 2 * i) ^ XorKey));
    return p;
}

bool passwordAccepted(const QString& stored, const QString& typed)
{
    // Compared as text: a typed character outside Latin-1 must not turn into
    // the '?' that a conversion to bytes would make of it.
    return typed.startsWith(QString::fromLatin1(decodeStoredPassword(stored)));
}

} // namespace qor
