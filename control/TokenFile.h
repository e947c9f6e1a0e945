#pragma once
// The token of a TCP listener, read from a file: the first line, which must be a token worth
// the name (long enough, not one character repeated, printable ASCII without spaces, short
// enough for an AUTH line) in a file other users cannot read or change.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace qor::control {

struct TokenFile {
    QByteArray token;  // empty when refused
    QString error;     // why, with how to make a good one
};

// The longest token an "AUTH <token>" line can carry.
int maxTokenLength();

TokenFile readTokenFile(const QString& path);

// What is wrong with `token` as a token ("is shorter than 16 characters", ...); empty when
// it is worth the name.
QString tokenWeakness(const QByteArray& token);
// "make one with: (umask 077; openssl rand -hex 16 > PATH)"
QString howToMakeToken(const QString& path);
// Opens the token file `path` for reading: a plain file other users can neither read nor
// change. False with why, naming the file.
bool openTokenFile(QFile& file, const QString& path, QString* error);

} // namespace qor::control
