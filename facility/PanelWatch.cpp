/*
 * Turns a unit's watched state into one EVENT line of compact JSON and parses such a line back,
 * rejecting anything that is not an object with a boolean connected. Every other field is
 * defaulted or clamped instead of rejected. It also reads the panel's preset list, accepting only
 * the full list in index order.
 */
#include "facility/PanelWatch.h"

#include "control/ControlProtocol.h"
#include "presets/PresetRecall.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qor::facility {

namespace {

// presetsFromJson requires exactly this many entries, and parseWatchEvent accepts only active
// presets below it.
constexpr int PresetCount = 103;

QJsonValue number(quint64 n)
{
    // JSON numbers are doubles, so counters stay exact only up to 2^53.
    return QJsonValue(double(n));
}

quint64 count(const QJsonValue& v)
{
    // Missing, non-numeric or negative values read as 0; e.g. "presets": -3 gives version 0.
    const double d = v.toDouble(-1);
    return d >= 0 ? quint64(d) : 0;
}

} // namespace

QByteArray watchEventLine(const WatchedUnit& unit)
{
    const UnitState& s = unit.state;
    const QJsonObject counters{
        {QStringLiteral("framesSent"), number(unit.counters.framesSent)},
        {QStringLiteral("repeats"), number(unit.counters.repeats)},
        {QStringLiteral("timeouts"), number(unit.counters.timeouts)},
        {QStringLiteral("reconnects"), number(unit.counters.reconnects)},
    };
    const QJsonObject o{
        {QStringLiteral("connected"), s.connected},
        {QStringLiteral("where"), s.where},
        {QStringLiteral("identity"), s.identity},
        {QStringLiteral("firmware"), s.firmware},
        {QStringLiteral("preset"), s.activePreset},
        {QStringLiteral("name"), s.activeName},
        {QStringLiteral("card"), s.card},
        {QStringLiteral("lastAnswerMs"), double(s.lastAnswerMs)},
        {QStringLiteral("busy"), s.busy},
        {QStringLiteral("busyPercent"), s.busyPercent},
        {QStringLiteral("presets"), number(unit.presetsVersion)},
        {QStringLiteral("chain"), number(unit.chainVersion)},
        {QStringLiteral("counters"), counters},
    };
    // Compact JSON has no line breaks, so the event stays one line ending in the single "\n".
    return control::EventPrefix.toByteArray() + QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<WatchedUnit> parseWatchEvent(QByteArrayView line)
{
    if (!line.startsWith(control::EventPrefix)) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.sliced(control::EventPrefix.size()).toByteArray(), &error);
    // A parse error or a non-object after the prefix rejects the line, and so does a missing or
    // non-boolean connected.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value(QStringLiteral("connected")).isBool()) return std::nullopt;
    WatchedUnit u;
    UnitState& s = u.state;
    s.connected = o.value(QStringLiteral("connected")).toBool();
    s.where = o.value(QStringLiteral("where")).toString();
    s.identity = o.value(QStringLiteral("identity")).toString();
    s.firmware = o.value(QStringLiteral("firmware")).toString();
    const int preset = o.value(QStringLiteral("preset")).toInt(-1);
    // Anything outside 0..102, or missing, becomes -1; e.g. 103 reads as none.
    s.activePreset = preset >= 0 && preset < PresetCount ? preset : -1;
    s.activeName = o.value(QStringLiteral("name")).toString();
    // card is held to -1..1, and a missing value is -1.
    s.card = std::clamp(o.value(QStringLiteral("card")).toInt(-1), -1, 1);
    // A negative or missing time reads as 0.
    s.lastAnswerMs = qint64(std::max(0.0, o.value(QStringLiteral("lastAnswerMs")).toDouble()));
    s.busy = o.value(QStringLiteral("busy")).toString();
    s.busyPercent = std::clamp(o.value(QStringLiteral("busyPercent")).toInt(-1), -1, 100);
    u.presetsVersion = count(o.value(QStringLiteral("presets")));
    u.chainVersion = count(o.value(QStringLiteral("chain")));
    const QJsonObject c = o.value(QStringLiteral("counters")).toObject();
    u.counters.framesSent = count(c.value(QStringLiteral("framesSent")));
    u.counters.repeats = count(c.value(QStringLiteral("repeats")));
    u.counters.timeouts = count(c.value(QStringLiteral("timeouts")));
    u.counters.reconnects = count(c.value(QStringLiteral("reconnects")));
    // The line counters take the time of the last answer from the state, since the event carries
    // it only once.
    u.counters.lastAnswerMs = s.lastAnswerMs;
    return u;
}

std::optional<std::vector<PresetEntry>> presetsFromJson(const QJsonArray& array)
{
    static const char* const states[] = {"unknown", "stored", "empty", "placeholder", "nocard"};
    if (array.size() != PresetCount) return std::nullopt;
    std::vector<PresetEntry> out;
    for (int i = 0; i < PresetCount; ++i) {
        const QJsonObject o = array.at(i).toObject();
        // Each entry must carry its own position as index; e.g. index 5 at position 4 rejects the
        // whole list.
        if (o.value(QStringLiteral("index")).toInt(-1) != i) return std::nullopt;
        PresetEntry e;
        e.index = i;
        e.name = o.value(QStringLiteral("name")).toString();
        const QString state = o.value(QStringLiteral("state")).toString();
        // k is cast to PresetEntry::State, so the names must follow that enum's order. An
        // unrecognised state keeps PresetEntry's default.
        for (int k = 0; k < 5; ++k)
            if (state == QLatin1String(states[k])) e.state = PresetEntry::State(k);
        out.push_back(e);
    }
    return out;
}

} // namespace qor::facility
