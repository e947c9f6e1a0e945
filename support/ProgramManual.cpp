#include "support/ProgramManual.h"

#include <cstdio>

namespace qor {

namespace {

// Options and entries of --help: the tag in a column this wide, the text beside it;
// a longer tag puts its text on the next line.
constexpr int kTagColumn = 26;
// --help fits a terminal of 80 columns.
constexpr int kWidth = 79;

QString indented(const QString& text, int by)
{
    const QString pad(by, QLatin1Char(' '));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (!line.isEmpty())
            line.prepend(pad);
    return lines.join(QLatin1Char('\n'));
}

QString withNewline(QString text)
{
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

// The text filled to `width` columns, as the manual page is: runs of ordinary lines
// joined and broken again between words; empty lines and lines that begin with a space
// kept as they are.
QString filled(const QString& text, int width)
{
    QStringList out;
    QString line;
    const auto flush = [&] {
        if (!line.isEmpty())
            out << line;
        line.clear();
    };
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        if (raw.isEmpty() || raw.startsWith(QLatin1Char(' '))) {
            flush();
            out << raw;
            continue;
        }
        for (const QString& word : raw.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > width)
                flush();
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
    }
    flush();
    return out.join(QLatin1Char('\n'));
}

QString helpEntries(const std::vector<ManualEntry>& entries)
{
    QString out;
    for (const ManualEntry& e : entries) {
        const QString text = withNewline(filled(e.text, kWidth - kTagColumn));
        const QString body = indented(text, kTagColumn);
        if (e.tag.size() <= kTagColumn - 4)
            out += QStringLiteral("  ") + e.tag.leftJustified(kTagColumn - 2) + body.mid(kTagColumn);
        else
            out += QStringLiteral("  ") + e.tag + QLatin1Char('\n') + body;
    }
    return out;
}

// One line of text as roff: backslashes and minus signs escaped, a leading control
// character made plain.
QString roffLine(const QString& line)
{
    QString out;
    for (const QChar c : line) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\e");
        else if (c == QLatin1Char('-'))
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

// Paragraphs as roff. `paragraph` is the request that starts a new one at the current
// indentation (.PP at the left margin, .IP inside a tagged entry); lines that begin
// with a space are kept as they are, unfilled.
QString roffText(const QString& text, const QString& paragraph)
{
    QString out;
    bool verbatim = false;
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines) {
        const bool keep = line.startsWith(QLatin1Char(' '));
        if (keep != verbatim) {
            out += keep ? QStringLiteral(".nf\n") : QStringLiteral(".fi\n");
            verbatim = keep;
        }
        if (line.trimmed().isEmpty())
            out += paragraph + QLatin1Char('\n');
        else
            out += roffLine(line) + QLatin1Char('\n');
    }
    if (verbatim)
        out += QStringLiteral(".fi\n");
    return out;
}

// "--port N" as "\fB\-\-port\fR N": the word typed in bold, the value in roman.
QString roffTag(const QString& tag)
{
    const qsizetype space = tag.indexOf(QLatin1Char(' '));
    const QString word = space < 0 ? tag : tag.left(space);
    const QString rest = space < 0 ? QString() : tag.mid(space);
    return QStringLiteral("\\fB") + roffLine(word) + QStringLiteral("\\fR") + roffLine(rest);
}

QString roffEntries(const std::vector<ManualEntry>& entries)
{
    QString out;
    for (const ManualEntry& e : entries) {
        out += QStringLiteral(".TP\n") + roffTag(e.tag) + QLatin1Char('\n');
        out += roffText(e.text, QStringLiteral(".IP"));
        if (!e.more.isEmpty())
            out += QStringLiteral(".IP\n") + roffText(e.more, QStringLiteral(".IP"));
    }
    return out;
}

} // namespace

namespace {

// The option words a tag begins with: "-h, --help" gives -h and --help, "--port N" gives
// --port, a command's "backup [--force] FILE" none.
bool tagNames(const QString& tag, const QString& word)
{
    for (QString w : tag.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (w.endsWith(QLatin1Char(',')))
            w.chop(1);
        if (!w.startsWith(QLatin1Char('-')))
            return false;
        if (w == word)
            return true;
    }
    return false;
}

} // namespace

bool ProgramManual::hasOption(const QString& word) const
{
    for (const ManualEntry& o : options)
        if (tagNames(o.tag, word))
            return true;
    for (const ManualSection& s : sections)
        for (const ManualEntry& e : s.entries)
            if (tagNames(e.tag, word))
                return true;
    return false;
}

void addInfoOptions(ProgramManual& m, Windows windows)
{
    const QString end = windows == Windows::Opened ? QStringLiteral(", then end without opening a window")
                                                   : QStringLiteral(", then end");
    m.options.push_back({QStringLiteral("-h, --help"), QStringLiteral("print the usage and the texts of this page") + end});
    m.options.push_back({QStringLiteral("--version"), QStringLiteral("print the program's version") + end});
    m.options.push_back({QStringLiteral("--help-man"), QStringLiteral("print this page as man(7) source") + end});
}

ManualEntry portOption()
{
    return {QStringLiteral("-com N|PATH"),
            QStringLiteral("use serial port N only (COM3 or 3), or the device PATH: /dev/ttyUSB0,\n"
                           "/dev/serial/by-id/..., tcp://HOST:PORT for a serial device server in raw mode.\n"
                           "Without it the unit is looked for on ports 1 to 4, then on the USB serial adapters.")};
}

ManualEntry portDirVariable()
{
    return {QStringLiteral("QOR_PORT_DIR"),
            QStringLiteral("port N is the device $QOR_PORT_DIR/COM<N> instead of /dev/ttyS<N-1>\n"
                           "(a simulated unit, see qorsim(1))")};
}

QString helpText(const ProgramManual& m)
{
    QString out;
    for (qsizetype i = 0; i < m.synopsis.size(); ++i)
        out += (i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       ")) + m.program + QLatin1Char(' ')
            + m.synopsis[i] + QLatin1Char('\n');
    out += QLatin1Char('\n') + withNewline(filled(m.description, kWidth));
    if (!m.options.empty())
        out += QStringLiteral("\noptions:\n") + helpEntries(m.options);
    for (const ManualSection& s : m.sections) {
        out += QLatin1Char('\n') + s.title.toLower() + QStringLiteral(":\n");
        out += indented(withNewline(filled(s.text, kWidth - 2)), 2) + helpEntries(s.entries);
    }
    if (!m.seeAlso.isEmpty())
        out += QStringLiteral("\nsee also: ") + m.seeAlso.join(QStringLiteral(", ")) + QLatin1Char('\n');
    return out;
}

QString manPage(const ProgramManual& m, const QString& version)
{
    QString out = QStringLiteral(".TH %1 1 \"\" \"%2\" \"User Commands\"\n").arg(m.program.toUpper(), version);
    // Left-adjusted: the option columns and examples keep their spacing.
    out += QStringLiteral(".ad l\n.nh\n");
    out += QStringLiteral(".SH NAME\n") + roffLine(m.program) + QStringLiteral(" \\- ") + roffLine(m.summary)
        + QLatin1Char('\n');
    out += QStringLiteral(".SH SYNOPSIS\n");
    for (qsizetype i = 0; i < m.synopsis.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(".br\n");
        out += QStringLiteral(".B ") + roffLine(m.program) + QLatin1Char('\n') + roffLine(m.synopsis[i])
            + QLatin1Char('\n');
    }
    out += QStringLiteral(".SH DESCRIPTION\n") + roffText(m.description, QStringLiteral(".PP"));
    if (!m.options.empty())
        out += QStringLiteral(".SH OPTIONS\n") + roffEntries(m.options);
    for (const ManualSection& s : m.sections) {
        out += QStringLiteral(".SH \"") + s.title + QStringLiteral("\"\n");
        out += roffText(s.text, QStringLiteral(".PP")) + roffEntries(s.entries);
    }
    if (!m.seeAlso.isEmpty()) {
        out += QStringLiteral(".SH \"SEE ALSO\"\n");
        for (qsizetype i = 0; i < m.seeAlso.size(); ++i) {
            const QString& ref = m.seeAlso[i];
            const qsizetype paren = ref.indexOf(QLatin1Char('('));
            out += QStringLiteral(".BR ") + roffLine(ref.left(paren)) + QLatin1Char(' ') + ref.mid(paren)
                + (i + 1 < m.seeAlso.size() ? QStringLiteral(",") : QString()) + QLatin1Char('\n');
        }
    }
    return out;
}

// The version parts come from the build (QOR_VERSION_*); an empty part is 0.
QString versionLine(const QString& program)
{
    return QStringLiteral("%1 %2.%3.%4.%5")
        .arg(program)
        .arg(long(QOR_VERSION_MAJOR + 0))
        .arg(long(QOR_VERSION_MINOR + 0))
        .arg(long(QOR_VERSION_PATCH + 0))
        .arg(long(QOR_VERSION_TWEAK + 0));
}

InfoRequest infoRequest(const QString& word)
{
    if (word == QLatin1String("--help") || word == QLatin1String("-h"))
        return InfoRequest::Help;
    if (word == QLatin1String("--version"))
        return InfoRequest::Version;
    if (word == QLatin1String("--help-man"))
        return InfoRequest::ManPage;
    return InfoRequest::None;
}

void printInfo(const ProgramManual& manual, InfoRequest request)
{
    QString text;
    switch (request) {
    case InfoRequest::None: return;
    case InfoRequest::Help: text = helpText(manual); break;
    case InfoRequest::Version: text = versionLine(manual.program) + QLatin1Char('\n'); break;
    case InfoRequest::ManPage: text = manPage(manual, versionLine(QStringLiteral("qor"))); break;
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

} // namespace qor
