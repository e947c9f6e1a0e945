#include "control/ControlProtocol.h"

#include "presets/PresetRecall.h"
#include "support/VisibleText.h"

#include <QList>

namespace qor::control {

namespace {

bool printable(QByteArrayView line)
{
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E)
            return false;
    }
    return true;
}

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
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    return qor::visibleText(flat).toUtf8();
}

} // namespace

Request parseRequest(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > MaxLineBytes)
        return invalid(QStringLiteral("line too long"));
    if (!printable(line))
        return invalid(QStringLiteral("only printable ASCII is accepted"));
    const QByteArray trimmed = line.toByteArray().trimmed();
    const qsizetype space = trimmed.indexOf(' ');
    const QByteArray word = (space < 0 ? trimmed : trimmed.left(space)).toUpper();
    const QByteArray rest = space < 0 ? QByteArray() : trimmed.mid(space + 1).trimmed();
    if (word.isEmpty())
        return invalid(QStringLiteral("empty request"));
    if (word == "RECALL") {
        const auto preset = rest.contains(' ') ? std::nullopt : qor::parsePresetNumber(QString::fromLatin1(rest));
        if (!preset)
            return invalid(QStringLiteral("RECALL needs one preset: 1 to 100, or A, B, C"));
        Request r;
        r.kind = Request::Recall;
        r.preset = *preset;
        return r;
    }
    static const struct {
        const char* word;
        Request::Kind kind;
    } bare[] = {{"STATUS", Request::Status}, {"WATCH", Request::Watch}, {"PRESETS", Request::Presets},
                {"CHAIN", Request::Chain}, {"BACKUP", Request::Backup}};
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
    default: return {};
    }
}

bool sameToken(const QByteArray& a, const QByteArray& b)
{
    // Every byte of the longer one is looked at whatever the contents.
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        diff |= x ^ y;
    }
    return diff == 0 && !a.isEmpty();
}

} // namespace qor::control
