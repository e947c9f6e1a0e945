/*
 * Reads a desktop entry file into a key map and splits its Exec value into an argument list. read
 * keeps only the keys of the [Desktop Entry] group, with backslash escapes undone, and notes a bad
 * line in error without stopping. execArgv then works from the stored Exec value: quotes group
 * words, escapes inside quotes are undone, and field codes are dropped.
 */
#include "DesktopEntry.h"

#include <QFile>

namespace {

// Maps \s, \n, \t and \r to their characters and any other escaped character to itself, so "\\"
// gives one backslash; for example "a\sb" becomes "a b". A backslash at the very end is kept as it
// is.
QString unescapeString(const QString& v)
{
    QString out;
    for (int i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const QChar c = v[++i];
        out += c == 's' ? QChar(' ') : c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c == 'r' ? QChar('\r') : c;
    }
    return out;
}

} // namespace

DesktopEntry DesktopEntry::read(const QString& path)
{
    DesktopEntry e;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        e.error = f.errorString();
        return e;
    }
    bool inMain = false;
    // Splitting on '\n' alone is enough because trimmed() below also drops a trailing '\r'.
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Each group header switches inMain, so keys of any later group are not stored.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int eq = line.indexOf('=');
        // Catches a line with no '=' (-1) and one with an empty key (0); only the last such line
        // stays in error, and reading goes on.
        if (eq <= 0) {
            e.error = QStringLiteral("not a key line: ") + line;
            continue;
        }
        // A repeated key replaces the earlier value.
        if (inMain)
            e.keys.insert(line.left(eq).trimmed(), unescapeString(line.mid(eq + 1).trimmed()));
    }
    return e;
}

// Worked trace: the Exec value "/q p/Tlq" %F gives ["/q p/Tlq"]: the quotes keep the space inside
// the word, and %F is consumed with haveWord still false, so no empty word is added.
QStringList DesktopEntry::execArgv() const
{
    const QString exec = keys.value(QStringLiteral("Exec"));
    QStringList argv;
    QString word;
    bool haveWord = false, quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size())
                word += exec[++i];
            else
                word += c;
        } else if (c == '"') {
            // Setting haveWord here makes "" produce an empty argument.
            quoted = haveWord = true;
        } else if (c == ' ') {
            if (haveWord)
                argv << word;
            word.clear();
            haveWord = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            // %% yields a literal percent sign; any other code is skipped. A '%' in last position
            // fails the test above and is kept as an ordinary character.
            if (exec[++i] == '%') {
                word += '%';
                haveWord = true;
            }
        } else {
            word += c;
            haveWord = true;
        }
    }
    if (haveWord)
        argv << word;
    return argv;
}
