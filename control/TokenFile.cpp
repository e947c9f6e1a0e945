#include "control/TokenFile.h"

#include "control/ControlProtocol.h"

#include <QFile>

#include <sys/stat.h>

namespace qor::control {

namespace {

QString howToMake(const QString& path)
{
    return QStringLiteral("make one with: (umask 077; openssl rand -hex 16 > %1)").arg(path);
}

} // namespace

int maxTokenLength()
{
    return MaxLineBytes - int(sizeof("AUTH ") - 1);
}

TokenFile readTokenFile(const QString& path)
{
    TokenFile out;
    auto refuse = [&](const QString& why) {
        out.token.clear();
        out.error = why;
        return out;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot read the token file %1: %2").arg(path, f.errorString()));
    struct stat st{};
    if (::fstat(f.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(QStringLiteral("the token file %1 is not a plain file").arg(path));
    // Anyone who can read it can act as every client; anyone who can change it, refuse them all.
    if (st.st_mode & (S_IROTH | S_IWOTH | S_IWGRP))
        return refuse(QStringLiteral("the token file %1 can be %2 by other users (mode %3): chmod 600 %1")
                          .arg(path, st.st_mode & (S_IWOTH | S_IWGRP) ? QStringLiteral("changed") : QStringLiteral("read"))
                          .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    line = line.trimmed();
    if (line.size() > maxTokenLength())
        return refuse(QStringLiteral("the token in %1 is longer than %2 characters, more than an AUTH line carries; %3")
                          .arg(path).arg(maxTokenLength()).arg(howToMake(path)));
    if (line.size() < 16)
        return refuse(QStringLiteral("the token in %1 is shorter than 16 characters; %2").arg(path, howToMake(path)));
    if (line.count(line.front()) == line.size())
        return refuse(QStringLiteral("the token in %1 is one character repeated; %2").arg(path, howToMake(path)));
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
            return refuse(QStringLiteral("the token in %1 may hold printable ASCII only, no spaces; %2").arg(path, howToMake(path)));
    out.token = line;
    return out;
}

} // namespace qor::control
