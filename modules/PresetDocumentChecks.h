// The checks every part of a document passes: a value of the right type and range,
// only known keys. The first failure is kept as one message naming the place.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qor::modules::document {

class JsonChecks {
public:
    QString error;

    bool fail(const QString& place, const QString& what);
    // Only the keys named may appear.
    bool onlyKeys(const QJsonObject& o, const QStringList& keys, const QString& place);
    bool integer(const QJsonValue& v, qint64 lo, qint64 hi, const QString& place, qint64& out);
    bool hexWord(const QJsonValue& v, const QString& place, uint32_t& out);
    bool hexData(const QJsonValue& v, int bytes, const QString& place, QByteArray& out);
    bool latin1(const QJsonValue& v, int maxChars, const QString& place, QByteArray& out);
};

} // namespace qor::modules::document
