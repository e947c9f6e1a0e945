/*
 * Defines the text form of the control protocol: it parses one received line into a Request,
 * builds the request lines a client sends, and formats and reads back the one-line OK and ERR
 * answers. parseRequest is the only way in from the wire, and it rejects anything it cannot fully
 * classify with an Invalid request whose error text errAnswer can send straight back. The
 * remaining helpers tell the server which kinds are local-only, how long an answer may be, how to
 * log a request, and how to compare tokens.
 */
#include "control/ControlProtocol.h"

#include "presets/PresetRecall.h"
#include "support/VisibleText.h"

#include <QList>

#include <algorithm>

namespace qor::control {

namespace {

// True only when every byte lies from space to tilde. An empty line passes, so the empty-request
// check later rejects it.
bool printable(QByteArrayView line)
{
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E)
            return false;
    }
    return true;
}

// Every refusal goes through here, so an Invalid request always carries a reason and keeps its
// default preset of -1.
Request invalid(const QString& why)
{
    Request r;
    r.error = why;
    return r;
}

QByteArray oneLine(const QString& text)
{
    // The program's own line breaks become spaces; any other control character (a preset
    // name's, another program's) is shown escaped.
    QString flat = text;
    // Tabs become spaces as well, so "a\tb" turns into "a b" and is not escaped.
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    return qor::visibleText(flat).toUtf8();
}

} // namespace

bool validUnitName(const QString& name)
{
    if (name.isEmpty() || name.size() > 32)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'));
    });
}

Request parseRequest(QByteArrayView line, bool withUnit)
{
    if (line.endsWith('\r'))
        line.chop(1);
    // The length is checked after the "\r" is dropped, so 128 bytes plus "\r" still pass.
    if (line.size() > MaxLineBytes)
        return invalid(QStringLiteral("line too long"));
    if (!printable(line))
        return invalid(QStringLiteral("only printable ASCII is accepted"));
    // Only the keyword is upper-cased; the unit name, preset and token keep their case.
    const QByteArray trimmed = line.toByteArray().trimmed();
    const qsizetype space = trimmed.indexOf(' ');
    const QByteArray word = (space < 0 ? trimmed : trimmed.left(space)).toUpper();
    const QByteArray rest = space < 0 ? QByteArray() : trimmed.mid(space + 1).trimmed();
    if (word.isEmpty())
        return invalid(QStringLiteral("empty request"));
    // The unit's name, where one may come first.
    QString unit;
    QByteArray args = rest;
    if (withUnit && (word == "RECALL" || word == "STATUS")) {
        // For "RECALL news 12", words is ["news", "12"], unit becomes "news" and args "12". For
        // "RECALL 12", words has one entry, so args stays "12" and no unit is named. Splitting an
        // empty rest still gives one empty word, which is why STATUS also needs a non-empty rest.
        const QList<QByteArray> words = rest.simplified().split(' ');
        if ((word == "RECALL" && words.size() == 2) || (word == "STATUS" && words.size() == 1 && !rest.isEmpty())) {
            unit = QString::fromLatin1(words.first());
            if (!validUnitName(unit))
                return invalid(QStringLiteral("\"%1\" is no unit name (1 to 32 of A-Z, a-z, 0-9, '.', '_', '-')").arg(unit));
            args = word == "RECALL" ? words.last() : QByteArray();
        }
    }
    if (word == "RECALL") {
        // Arguments with a space, such as "12 13" when no unit was taken, are refused before
        // parsePresetNumber sees them.
        const auto preset = args.contains(' ') ? std::nullopt : qor::parsePresetNumber(QString::fromLatin1(args));
        if (!preset)
            return invalid(withUnit ? QStringLiteral("RECALL needs one preset: 1 to 100, or A, B, C (RECALL NAME N for a unit by name)")
                                    : QStringLiteral("RECALL needs one preset: 1 to 100, or A, B, C"));
        Request r;
        r.kind = Request::Recall;
        r.preset = *preset;
        r.unit = unit;
        return r;
    }
    if (word == "STATUS") {
        if (!args.isEmpty())
            return invalid(withUnit ? QStringLiteral("STATUS takes nothing after it but a unit's name")
                                    : QStringLiteral("STATUS takes nothing after it"));
        Request r;
        r.kind = Request::Status;
        r.unit = unit;
        return r;
    }
    // The local socket's requests for the programs that show the unit elsewhere.
    static const struct {
        const char* word;
        Request::Kind kind;
    } bare[] = {{"WATCH", Request::Watch}, {"PRESETS", Request::Presets}, {"CHAIN", Request::Chain},
                {"BACKUP", Request::Backup}};
    // These words are never RECALL or STATUS, so rest and args are the same here.
    for (const auto& b : bare) {
        if (word != b.word) continue;
        if (!rest.isEmpty())
            return invalid(QStringLiteral("%1 takes nothing after it").arg(QLatin1String(b.word)));
        Request r;
        r.kind = b.kind;
        return r;
    }
    if (word == "AUTH") {
        if (rest.isEmpty())
            return invalid(QStringLiteral("AUTH needs the token"));
        Request r;
        r.kind = Request::Auth;
        // The token is everything after "AUTH ", trimmed; spaces inside it are kept.
        r.token = rest;
        return r;
    }
    return invalid(QStringLiteral("unknown request (RECALL N, STATUS)"));
}

QByteArray okAnswer(const QString& text)
{
    return text.isEmpty() ? QByteArray("OK\n") : "OK " + oneLine(text) + '\n';
}

QByteArray errAnswer(const QString& reason)
{
    return "ERR " + oneLine(reason) + '\n';
}

QByteArray recallLine(int displayIndex)
{
    return "RECALL " + qor::presetNumberText(displayIndex).toLatin1() + '\n';
}

QByteArray statusLine()
{
    return requestLine(Request::Status);
}

bool localOnly(Request::Kind kind)
{
    return kind == Request::Watch || kind == Request::Presets || kind == Request::Chain || kind == Request::Backup;
}

int maxAnswerBytes(Request::Kind kind)
{
    switch (kind) {
    case Request::Presets:
    case Request::Chain: return 64 * 1024;
    case Request::Backup: return 2 * 1024 * 1024;
    // Recall, Status, Auth and Watch answers are short status lines.
    default: return 4096;
    }
}

QByteArray requestLine(Request::Kind kind)
{
    switch (kind) {
    case Request::Status: return QByteArrayLiteral("STATUS\n");
    case Request::Watch: return QByteArrayLiteral("WATCH\n");
    case Request::Presets: return QByteArrayLiteral("PRESETS\n");
    case Request::Chain: return QByteArrayLiteral("CHAIN\n");
    case Request::Backup: return QByteArrayLiteral("BACKUP\n");
    // Recall, Auth and Invalid need arguments or have no line, so they give an empty array.
    default: return {};
    }
}

QString requestText(const Request& r)
{
    switch (r.kind) {
    case Request::Recall: return QStringLiteral("recall %1").arg(qor::presetNumberText(r.preset));
    case Request::Status: return QStringLiteral("status");
    case Request::Auth: return QStringLiteral("auth");
    case Request::Backup: return QStringLiteral("backup");
    case Request::Presets: return QStringLiteral("presets");
    case Request::Chain: return QStringLiteral("chain");
    case Request::Watch: return QStringLiteral("watch");
    default: return QStringLiteral("request");
    }
}

bool sameToken(const QByteArray& a, const QByteArray& b)
{
    // Every byte of the longer one is looked at whatever the contents.
    const qsizetype n = std::max(a.size(), b.size());
    // A length difference alone already makes the result false. Shorter input is padded with
    // zeros, so the loop always runs over max(a, b) bytes.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        diff |= x ^ y;
    }
    // An empty token never matches, even an empty one.
    return diff == 0 && !a.isEmpty();
}

Answer readAnswer(const QByteArray& line)
{
    const bool ok = line.startsWith("OK");
    // "OK 12 News" gives ok true with text "12 News". A line starting with neither prefix is kept
    // whole as text, with ok false.
    return {ok, QString::fromUtf8(line.mid(ok ? 2 : line.startsWith("ERR") ? 3 : 0)).trimmed()};
}

} // namespace qor::control
