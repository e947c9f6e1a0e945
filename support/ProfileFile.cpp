#include "support/ProfileFile.h"

#include "support/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>


#include <vector>

namespace qor {

namespace {

// One line of the file: [start, end) is its text without the line end,
// next is where the following line starts.
struct Line {
    qsizetype start;
    qsizetype end;
    qsizetype next;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<Line> splitLines(const QByteArray& data)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    // A byte-order mark written by some editors must not hide the first section.
    if (data.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    const qsizetype n = data.size();
    while (pos < n) {
        qsizetype nl = data.indexOf('\n', pos);
        if (nl < 0) {
            lines.push_back({pos, n, n});
            break;
        }
        qsizetype end = nl;
        if (end > pos && data[end - 1] == '\r')
            --end;
        lines.push_back({pos, end, nl + 1});
        pos = nl + 1;
    }
    return lines;
}

// [b, e) trimmed of blanks.
void trim(const QByteArray& d, qsizetype& b, qsizetype& e)
{
    while (b < e && isBlank(d[b]))
        ++b;
    while (e > b && isBlank(d[e - 1]))
        --e;
}

bool sameName(const QByteArray& d, qsizetype b, qsizetype e, const QByteArray& name)
{
    if (e - b != name.size())
        return false;
    return qstrnicmp(d.constData() + b, name.constData(), name.size()) == 0;
}

// Where a section and a key lie in the file.
struct Found {
    int sectionLine = -1;    // header line of the first matching section
    int lastContentLine = -1;// last non-blank line belonging to that section
    int keyLine = -1;        // line of the first matching key in it
    qsizetype valueStart = 0;// first byte of the value (after '=' and blanks)
    qsizetype valueEnd = 0;  // end of the value, trailing blanks removed
};

Found locate(const QByteArray& d, const std::vector<Line>& lines, const QByteArray& section,
             const QByteArray& key)
{
    Found f;
    bool inSection = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        qsizetype b = lines[i].start, e = lines[i].end;
        trim(d, b, e);
        if (b == e)
            continue;
        if (d[b] == '[') {
            if (inSection)
                break; // only the first matching section counts
            qsizetype close = d.indexOf(']', b + 1);
            qsizetype ne = (close < 0 || close > e) ? e : close;
            qsizetype nb = b + 1;
            trim(d, nb, ne);
            if (sameName(d, nb, ne, section)) {
                inSection = true;
                f.sectionLine = i;
                f.lastContentLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        f.lastContentLine = i;
        if (d[b] == ';' || f.keyLine >= 0)
            continue;
        qsizetype eq = d.indexOf('=', b);
        if (eq < 0 || eq >= e)
            continue;
        qsizetype kb = b, ke = eq;
        trim(d, kb, ke);
        if (!sameName(d, kb, ke, key))
            continue;
        qsizetype vb = eq + 1, ve = e;
        trim(d, vb, ve);
        f.keyLine = i;
        f.valueStart = vb;
        f.valueEnd = ve;
    }
    return f;
}

QByteArray toBytes(const QString& s) { return s.toLatin1(); }

// The whole file; false (out empty) when it cannot be read or is larger than
// sizeLimit (when that is not 0), with *tooLarge set for the latter.
bool readWhole(const QString& path, qint64 sizeLimit, QByteArray* out, bool* exists, bool* tooLarge,
               QString* error)
{
    QFile f(path);
    *exists = f.exists();
    *tooLarge = false;
    out->clear();
    if (!*exists)
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (sizeLimit > 0) {
        // Read one byte past the limit: the size a special file reports says nothing.
        *out = f.read(sizeLimit + 1);
        if (out->size() > sizeLimit) {
            out->clear();
            *tooLarge = true;
            if (error)
                *error = QStringLiteral("file larger than %1 bytes").arg(sizeLimit);
            return false;
        }
        return true;
    }
    *out = f.readAll();
    return true;
}

} // namespace

ProfileFile::ProfileFile(const QString& path, qint64 sizeLimit)
    : path_(QFileInfo(path).absoluteFilePath()), sizeLimit_(sizeLimit)
{
    reload();
}

void ProfileFile::reload()
{
    if (!readWhole(path_, sizeLimit_, &data_, &exists_, &tooLarge_, nullptr))
        data_.clear();
}

QString ProfileFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const auto lines = splitLines(data_);
    const Found f = locate(data_, lines, toBytes(section), toBytes(key));
    if (f.keyLine < 0)
        return def;
    qsizetype b = f.valueStart, e = f.valueEnd;
    // One pair of matching quotes around the whole value is not part of it.
    if (e - b >= 2 && (data_[b] == '"' || data_[b] == '\'') && data_[e - 1] == data_[b]) {
        ++b;
        --e;
    }
    if (e - b > MaxValueLength)
        e = b + MaxValueLength;
    return QString::fromLatin1(data_.constData() + b, e - b);
}

int ProfileFile::readInt(const QString& section, const QString& key, int def) const
{
    int v = 0;
    return parseInt(readString(section, key, QString()), &v) ? v : def;
}

bool ProfileFile::parseInt(const QString& text, int* out)
{
    const QByteArray t = text.trimmed().toLatin1();
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    quint64 value = 0;
    for (; i < n; ++i) {
        const char c = t[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull)
            return false;
    }
    qint64 result;
    if (base == 16) {
        // Hexadecimal spells the 32-bit pattern: $FFFFFFFF is -1.
        result = qint32(quint32(value));
    } else {
        if (value > (negative ? 2147483648ull : 2147483647ull))
            return false;
        result = qint64(value);
    }
    if (negative)
        result = -result;
    *out = int(qint32(quint32(quint64(result))));
    return true;
}

bool ProfileFile::writeString(const QString& section, const QString& key, const QString& value)
{
    error_.clear();
    auto hasBreak = [](const QString& s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    const QString ts = section.trimmed(), tk = key.trimmed();
    if (ts.isEmpty() || tk.isEmpty() || hasBreak(section) || hasBreak(key) || hasBreak(value)
        || ts.contains(QLatin1Char(']')) || tk.contains(QLatin1Char('=')) || tk.startsWith(QLatin1Char(';'))
        || tk.startsWith(QLatin1Char('['))) {
        error_ = QStringLiteral("invalid section, key or value");
        return false;
    }

    // Start from what is on disk now, so another writer's lines survive.
    QByteArray d;
    bool exists = false, tooLarge = false;
    if (!readWhole(path_, sizeLimit_, &d, &exists, &tooLarge, &error_))
        return false;

    const QByteArray sec = toBytes(ts), k = toBytes(tk), v = toBytes(value);
    QByteArray eol = "\r\n";
    if (qsizetype nl = d.indexOf('\n'); nl >= 0)
        eol = (nl > 0 && d[nl - 1] == '\r') ? QByteArray("\r\n") : QByteArray("\n");

    const auto lines = splitLines(d);
    const Found f = locate(d, lines, sec, k);
    if (f.keyLine >= 0) {
        d.replace(f.valueStart, f.valueEnd - f.valueStart, v);
    } else if (f.sectionLine >= 0) {
        const Line& last = lines[f.lastContentLine];
        const QByteArray entry = k + '=' + v;
        if (last.next == last.end) // last line of the file has no line end
            d.insert(last.next, eol + entry);
        else
            d.insert(last.next, entry + eol);
    } else {
        if (!d.isEmpty() && !d.endsWith('\n'))
            d.append(eol);
        if (!lines.empty()) {
            qsizetype b = lines.back().start, e = lines.back().end;
            trim(d, b, e);
            if (b != e)
                d.append(eol); // keep a blank line between sections
        }
        d.append('[' + sec + ']' + eol + k + '=' + v + eol);
    }

    if (!replaceFile(path_, d, &error_))
        return false;
    data_ = d;
    exists_ = true;
    return true;
}

bool ProfileFile::writeInt(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

} // namespace qor
