/*
 * Builds the JSON objects that recall and status print for scripts, and writes each as one compact
 * line on stdout. Status sources such as "panel (COM3)" are split into who answered and the port,
 * and empty texts become null so a script can tell an unknown value from a present one.
 */
#include "cli/JsonAnswer.h"

#include "link/PortHolder.h"
#include "presets/PresetRecall.h"

#include <QJsonDocument>

#include <cstdio>

namespace qorctl {

namespace {

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonObject presetJson(const QString& number, const QString& name)
{
    return {{QStringLiteral("number"), number}, {QStringLiteral("name"), textOrNull(name)}};
}

} // namespace

QString answererOf(const QString& source)
{
    // The word before the first space: "panel (COM3)" gives "panel"; a source without a space is
    // returned whole.
    return source.section(QLatin1Char(' '), 0, 0);
}

QString portOf(const QString& source)
{
    const qsizetype open = source.indexOf(QLatin1Char('('));
    // "panel (COM3)" has '(' at index 6 and size 12, so mid(7, 4) gives "COM3"; without '(' or a
    // closing ')' the port is empty and later shows as null.
    return open < 0 || !source.endsWith(QLatin1Char(')')) ? QString() : source.mid(open + 1, source.size() - open - 2);
}

QString holderRole(const QString& device)
{
    // A device with no known holder, or a holder that is neither a service nor one of the two
    // named programs, reads as "holder"; the service flag is checked before the program name.
    const auto holder = portHolder(device);
    if (!holder)
        return QStringLiteral("holder");
    if (holder->service)
        return QStringLiteral("service");
    if (holder->program == QLatin1String("Qorremote"))
        return QStringLiteral("panel");
    if (holder->program == QLatin1String("Tlq"))
        return QStringLiteral("Tlq");
    return QStringLiteral("holder");
}

QJsonObject statusJson(const qor::UnitStatus& s)
{
    // A negative activePreset or card means unknown and gives null; card 1 gives true, and any
    // other value gives false.
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("port"), textOrNull(portOf(s.source))},
            {QStringLiteral("answeredBy"), answererOf(s.source)},
            {QStringLiteral("identity"), s.identity},
            {QStringLiteral("firmware"), textOrNull(s.firmware)},
            {QStringLiteral("activePreset"), s.activePreset < 0 ? QJsonValue(QJsonValue::Null)
                                                                 : QJsonValue(presetJson(qor::presetNumberText(s.activePreset), s.activeName))},
            {QStringLiteral("card"), s.card < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(s.card == 1)}};
}

QJsonObject recallJson(const QString& port, const QString& answeredBy, const QString& nowPlaying)
{
    // "12 News" splits at the first space into "12" and "News"; "12" alone has no space, left(-1)
    // keeps the whole text, and the name becomes null.
    const qsizetype space = nowPlaying.indexOf(QLatin1Char(' '));
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("port"), textOrNull(port)},
            {QStringLiteral("answeredBy"), answeredBy},
            {QStringLiteral("preset"), presetJson(nowPlaying.left(space), space < 0 ? QString() : nowPlaying.mid(space + 1))}};
}

QJsonObject failureJson(const QString& port, const QString& cause, const QString& message)
{
    return {{QStringLiteral("ok"), false},
            {QStringLiteral("port"), textOrNull(port)},
            {QStringLiteral("error"), QJsonObject{{QStringLiteral("cause"), cause}, {QStringLiteral("message"), message}}}};
}

void printJson(const QJsonObject& object)
{
    // Compact JSON escapes every control character: a name from the unit cannot steer a
    // terminal or split the line.
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace qorctl
