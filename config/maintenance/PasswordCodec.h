// The access password's stored form: "%02X" of the length n, then 18 pairs,
// pair i = "%02X" of (character i XOR 0x55) for i < n and a random filler
// value 0..254 for the rest. Light obfuscation only, not protection against
// someone who can read the file.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace qor {

constexpr int MaxPasswordLength = 18;
constexpr int StoredPasswordLength = 2 + 2 * MaxPasswordLength;   // 38

// Stored form of the built-in default password (see the README for its text).
extern const char DefaultStoredPassword[];

// Returns a filler value 0..254; tests pass their own to make runs repeatable.
using FillerSource = std::function<int()>;
FillerSource defaultFillerSource();

// Password text as the bytes that are stored (Latin-1; the edits accept only
// Latin-1 characters, see isStorablePassword).
QByteArray passwordBytes(const QString& password);
bool isStorablePassword(const QString& password);

// Encodes a password of at most 18 characters; longer input is cut to 18, so
// the stored length never exceeds what the value can hold.
QString encodePassword(const QString& password, const FillerSource& filler = defaultFillerSource());

// True when the stored value is well formed: a length 0..18 followed by that
// many pairs, all upper-case hexadecimal digits. Filler pairs are not looked at.
bool isValidStoredPassword(const QString& stored);

// The password held by a stored value; a malformed value stands for the
// built-in default (a damaged file must not lock the user out or let a bogus
// length read past the value).
QByteArray decodeStoredPassword(const QString& stored);

// True when the typed text begins with the stored password (an empty stored
// password accepts everything, extra typed characters are ignored).
bool passwordAccepted(const QString& stored, const QString& typed);

} // namespace qor
