#pragma once
// The token of a TCP listener, read from a file: the first line, which must be a token worth
// the name (long enough, not one character repeated, printable ASCII without spaces, short
// enough for an AUTH line) in a file other users cannot read or change.
#include <QByteArray>
#include <QString>

namespace qor::control {

struct TokenFile {
    QByteArray token;  // empty when refused
    QString error;     // why, with how to make a good one
};

// The longest token an "AUTH <token>" line can carry.
int maxTokenLength();

TokenFile readTokenFile(const QString& path);

} // namespace qor::control
