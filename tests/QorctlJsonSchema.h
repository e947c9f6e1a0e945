// The schema of `qorctl recall --json` and `status --json`, checked by hand: every key
// required, of its type, and no other key (scripts rely on the set staying as it is).
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace qorjson {

// Chooses which success shape expectSchema demands; a failure answer has the same shape for both
// kinds.
enum class Kind { Recall, Status };

// Failures: what is wrong with `v`, one text each.
inline void expectKeys(const QJsonObject& o, const QStringList& keys, const QString& where, QStringList* wrong)
{
    // Reports both missing keys and extra keys, so the key set must match exactly; `where`
    // prefixes nested names, as in "error.cause missing".
    for (const QString& k : keys)
        if (!o.contains(k)) *wrong << where + k + " missing";
    for (const QString& k : o.keys())
        if (!keys.contains(k)) *wrong << where + k + " not in the schema";
}

inline void expectStringOrNull(const QJsonValue& v, const QString& what, QStringList* wrong)
{
    if (!v.isString() && !v.isNull()) *wrong << what + " not a string or null";
}

inline void expectPreset(const QJsonValue& v, const QString& what, QStringList* wrong)
{
    if (!v.isObject()) {
        *wrong << what + " not an object";
        return;
    }
    const QJsonObject p = v.toObject();
    expectKeys(p, {"number", "name"}, what + ".", wrong);
    // Accepts 1 to 100 without leading zeros, or a single A, B or C: "7" and "100" pass, while
    // "07", "101" and "D" fail.
    static const QRegularExpression number(QStringLiteral("^([1-9][0-9]?|100|[ABC])$"));
    if (!p["number"].isString() || !number.match(p["number"].toString()).hasMatch())
        *wrong << what + ".number not 1..100 or A..C";
    expectStringOrNull(p["name"], what + ".name", wrong);
}

// Checks one line of stdout against the schema; returns the object.
inline QJsonObject expectSchema(const QString& stdoutText, Kind kind)
{
    // The output must be exactly one line ending in a newline, so a second line or a missing final
    // newline fails.
    EXPECT_TRUE(stdoutText.endsWith('\n') && stdoutText.count('\n') == 1) << stdoutText.toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stdoutText.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << stdoutText.toStdString();
    EXPECT_TRUE(doc.isObject()) << stdoutText.toStdString();
    const QJsonObject o = doc.object();
    QStringList wrong;
    // A missing ok is undefined, which isBool rejects; toBool then reads it as false, so the
    // failure shape is checked too.
    if (!o["ok"].isBool()) wrong << "ok not a boolean";
    expectStringOrNull(o["port"], "port", &wrong);
    if (o["ok"].toBool()) {
        static const QStringList answerers{"unit", "panel", "service", "Tlq", "holder"};
        // toString of an absent value is empty, which matches no entry, so on success a missing
        // answeredBy fails.
        if (!answerers.contains(o["answeredBy"].toString())) wrong << "answeredBy not one of " + answerers.join(", ");
        if (kind == Kind::Recall) {
            expectKeys(o, {"ok", "port", "answeredBy", "preset"}, {}, &wrong);
            expectPreset(o["preset"], "preset", &wrong);
        } else {
            expectKeys(o, {"ok", "port", "answeredBy", "identity", "firmware", "activePreset", "card"}, {}, &wrong);
            if (!o["identity"].isString()) wrong << "identity not a string";
            expectStringOrNull(o["firmware"], "firmware", &wrong);
            // activePreset may be null; any other value must pass the same preset checks as
            // recall's preset.
            if (!o["activePreset"].isNull()) expectPreset(o["activePreset"], "activePreset", &wrong);
            if (!o["card"].isBool() && !o["card"].isNull()) wrong << "card not a boolean or null";
        }
    } else {
        expectKeys(o, {"ok", "port", "error"}, {}, &wrong);
        // A missing or non-object error becomes an empty object here, so its absence shows up as
        // missing cause and message.
        const QJsonObject e = o["error"].toObject();
        expectKeys(e, {"cause", "message"}, "error.", &wrong);
        static const QStringList causes{"silent",  "refused",    "noSuchPort", "inUse", "permission", "lost",
                                        "notAUnit", "openFailed", "noCard",     "busy", "rejected"};
        if (!causes.contains(e["cause"].toString())) wrong << "error.cause not one of " + causes.join(", ");
        if (!e["message"].isString() || e["message"].toString().isEmpty()) wrong << "error.message empty";
    }
    // Every problem is collected before this single check, so one run reports all mismatches
    // together with the raw output.
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join("; ").toStdString() << "\n" << stdoutText.toStdString();
    // The object is returned even when checks failed, so callers can still test further values.
    return o;
}

} // namespace qorjson
