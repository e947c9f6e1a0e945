/*
 * Reads and judges a TCP listener's token: openTokenFile checks the file itself, and readTokenFile
 * takes its first line, trims it and hands it to tokenWeakness, which names the first rule the
 * token breaks.
 */
#include "control/TokenFile.h"

#include "control/ControlProtocol.h"

#include <sys/stat.h>

namespace qor::control {

QString howToMakeToken(const QString& path)
{
    return QStringLiteral("make one with: (umask 077; openssl rand -hex 16 > %1)").arg(path);
}

int maxTokenLength()
{
    // sizeof a string literal counts its closing zero, so this subtracts the five bytes of "AUTH
    // ".
    return MaxLineBytes - int(sizeof("AUTH ") - 1);
}

QString tokenWeakness(const QByteArray& token)
{
    if (token.size() > maxTokenLength())
        return QStringLiteral("is longer than %1 characters, more than an AUTH line carries").arg(maxTokenLength());
    if (token.size() < 16)
        return QStringLiteral("is shorter than 16 characters");
    // The length checks above ensure there is a first character here.
    if (token.count(token.front()) == token.size())
        return QStringLiteral("is one character repeated");
    // The range 0x21 to 0x7E is printable ASCII without the space.
    for (const char c : token)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
            return QStringLiteral("may hold printable ASCII only, no spaces");
    return {};
}

bool openTokenFile(QFile& f, const QString& path, QString* error)
{
    f.setFileName(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the token file %1: %2").arg(path, f.errorString());
        return false;
    }
    struct stat st{};
    // The check goes through the opened handle, so the file judged is the one that is read.
    if (::fstat(f.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("the token file %1 is not a plain file").arg(path);
        return false;
    }
    // Anyone who can read it can act as every client; anyone who can change it, refuse them all.
    if (st.st_mode & (S_IROTH | S_IWOTH | S_IWGRP)) {
        *error = QStringLiteral("the token file %1 can be %2 by other users (mode %3): chmod 600 %1")
                     .arg(path, st.st_mode & (S_IWOTH | S_IWGRP) ? QStringLiteral("changed") : QStringLiteral("read"))
                     .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

TokenFile readTokenFile(const QString& path)
{
    TokenFile out;
    QFile f;
    if (!openTokenFile(f, path, &out.error)) return out;
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    // Blanks at either end are dropped too, so they do not fail the printable check.
    line = line.trimmed();
    if (const QString weak = tokenWeakness(line); !weak.isEmpty()) {
        out.error = QStringLiteral("the token in %1 %2; %3").arg(path, weak, howToMakeToken(path));
        return out;
    }
    out.token = line;
    return out;
}

} // namespace qor::control
