/*
 * Turns a unit's state and its preset list into the JSON that the page and the API read. Unknown
 * values become null rather than placeholder numbers, and the last answer goes out as an age
 * measured from nowMs.
 */
#include "facility/UnitAccess.h"

#include "presets/PresetRecall.h"

#include <QJsonValue>

namespace qor::facility {

QJsonObject UnitState::toJson(qint64 nowMs) const
{
    QJsonObject preset;
    // -1 means unknown; the preset object then stays unused and null goes out instead.
    if (activePreset >= 0) {
        preset.insert(QStringLiteral("index"), activePreset);
        preset.insert(QStringLiteral("number"), qor::presetNumberText(activePreset));
        preset.insert(QStringLiteral("name"), activeName);
    }
    // lastAnswerAgeMs is clamped at zero and is null when no answer came yet. A last answer at
    // 1000 with nowMs 1250 gives 250.
    return QJsonObject{
        {QStringLiteral("unit"), unit},
        {QStringLiteral("connected"), connected},
        {QStringLiteral("answering"), answering(nowMs)},
        {QStringLiteral("where"), where},
        {QStringLiteral("holder"), holder},
        {QStringLiteral("identity"), identity},
        {QStringLiteral("firmware"), firmware},
        {QStringLiteral("preset"), activePreset >= 0 ? QJsonValue(preset) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("card"), card < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(card > 0)},
        {QStringLiteral("lastAnswerAgeMs"),
         lastAnswerMs > 0 ? QJsonValue(double(std::max<qint64>(0, nowMs - lastAnswerMs))) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("busy"), busy},
        {QStringLiteral("busyPercent"), busyPercent},
    };
}

QJsonArray presetsJson(const std::vector<PresetEntry>& presets)
{
    // Indexed by the State enum's value, so this order must follow its declaration: Unknown is 0,
    // NoCard is 4.
    static const char* const states[] = {"unknown", "stored", "empty", "placeholder", "nocard"};
    QJsonArray out;
    for (const PresetEntry& p : presets) {
        out.append(QJsonObject{
            {QStringLiteral("index"), p.index},
            {QStringLiteral("number"), qor::presetNumberText(p.index)},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("state"), QLatin1String(states[p.state])},
        });
    }
    return out;
}

} // namespace qor::facility
