/*
 * Parses a token table file into named tokens with roles, refusing the whole file at the first bad
 * line with its number, and finds the entry for a presented token. Lines are first read and split
 * into words, then taken either as the older single bare token or checked entry by entry.
 */
#include "control/TokenTable.h"

#include "control/ControlProtocol.h"
#include "control/TokenFile.h"

#include <QFile>
#include <QRegularExpression>

#include <set>

namespace qor::control {

namespace {

// A line holds a name (32), a role and a token (123) with some blanks between: anything
// much longer is not a token table.
constexpr int MaxTableLineBytes = 256;
constexpr int MaxLines = 4096;

} // namespace

QString roleName(Role role)
{
    switch (role) {
    case Role::Viewer: return QStringLiteral("viewer");
    case Role::Operator: return QStringLiteral("operator");
    case Role::Engineer: return QStringLiteral("engineer");
    }
    // Reached only for a value outside the three roles.
    return {};
}

std::optional<Role> parseRole(const QString& word)
{
    // The match is exact and case-sensitive: "Viewer" is no role.
    for (const Role role : {Role::Viewer, Role::Operator, Role::Engineer})
        if (word == roleName(role)) return role;
    return std::nullopt;
}

const NamedToken* TokenTable::find(const QByteArray& token) const
{
    const NamedToken* found = nullptr;
    for (const NamedToken& entry : tokens)
        if (sameToken(token, entry.token) && !found) found = &entry;
    return found;
}

TokenTable readTokenTable(const QString& path)
{
    TokenTable out;
    QFile f;
    if (!openTokenFile(f, path, &out.error)) return out;
    // Clears what was gathered, so a refused file never yields part of a table.
    auto refuse = [&](int lineNumber, const QString& why) {
        out.tokens.clear();
        out.error = QStringLiteral("line %1 of the token file %2: %3").arg(lineNumber).arg(path, why);
        return out;
    };
    static const QRegularExpression nameForm(QStringLiteral("^[A-Za-z0-9._-]{1,32}$"));
    std::vector<std::pair<int, QList<QByteArray>>> lines;
    for (int number = 1; !f.atEnd(); ++number) {
        if (number > MaxLines) return refuse(number, QStringLiteral("more lines than a token table holds"));
        // Two bytes over the limit leave room for a line ending; a longer line comes back over the
        // limit and is refused.
        QByteArray line = f.readLine(MaxTableLineBytes + 2);
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        if (line.size() > MaxTableLineBytes)
            return refuse(number, QStringLiteral("longer than %1 characters").arg(MaxTableLineBytes));
        if (const qsizetype hash = line.indexOf('#'); hash >= 0) line.truncate(hash);
        // simplified turns tabs and runs of blanks into single spaces; a blank line still splits
        // into one empty word, which is removed next.
        QList<QByteArray> words = line.simplified().split(' ');
        words.removeAll(QByteArray());
        if (!words.isEmpty()) lines.emplace_back(number, words);
    }
    // The older form: one token on a line of its own is the operator's.
    if (lines.size() == 1 && lines.front().second.size() == 1) {
        const QByteArray& token = lines.front().second.front();
        if (const QString weak = tokenWeakness(token); !weak.isEmpty())
            return refuse(lines.front().first, QStringLiteral("the token %1; %2").arg(weak, howToMakeToken(path)));
        out.tokens.push_back({QStringLiteral("token"), Role::Operator, token});
        return out;
    }
    std::set<QString> names;
    std::set<QByteArray> seen;
    for (const auto& [number, words] : lines) {
        if (words.size() != 3)
            return refuse(number, QStringLiteral("expected a name, a role and a token, separated by blanks"));
        const QString name = QString::fromUtf8(words[0]);
        if (!nameForm.match(name).hasMatch())
            return refuse(number, QStringLiteral("the name \"%1\" is not 1 to 32 of A-Z a-z 0-9 . _ -").arg(name));
        const std::optional<Role> role = parseRole(QString::fromUtf8(words[1]));
        if (!role)
            return refuse(number, QStringLiteral("the role \"%1\" is none of viewer, operator, engineer").arg(QString::fromUtf8(words[1])));
        if (const QString weak = tokenWeakness(words[2]); !weak.isEmpty())
            return refuse(number, QStringLiteral("the token of %1 %2; %3").arg(name, weak, howToMakeToken(path)));
        // The set insertions report duplicates, e.g. a second entry named lobby is refused on its
        // own line.
        if (!names.insert(name).second) return refuse(number, QStringLiteral("the name %1 is used twice").arg(name));
        if (!seen.insert(words[2]).second)
            return refuse(number, QStringLiteral("the token of %1 is used before; every entry needs its own").arg(name));
        out.tokens.push_back({name, *role, words[2]});
    }
    // A file of only comments and blank lines ends here with no entries.
    if (out.tokens.empty()) {
        out.error = QStringLiteral("the token file %1 holds no token; %2").arg(path, howToMakeToken(path));
    }
    return out;
}

} // namespace qor::control
