#pragma once
// The service's metrics in the Prometheus text format: per unit whether the link is up,
// seconds since its last answer, the line's counters, and the recalls by source and result
// (counted from each unit's `recalled` signal since the program started).
#include "facility/UnitAccess.h"

#include <QObject>

#include <map>
#include <tuple>
#include <vector>

namespace qor::web {

class Metrics : public QObject {
    Q_OBJECT
public:
    explicit Metrics(std::vector<qor::facility::UnitAccess*> units, QObject* parent = nullptr);
    QByteArray text(qint64 nowMs) const;

private:
    std::vector<qor::facility::UnitAccess*> units_;
    std::map<std::tuple<QString, QString, QString>, quint64> recalls_;  // (unit, source, result)
};

// A label value as the text format wants it: backslash, double quote and line feed escaped.
QByteArray metricLabel(const QString& value);

} // namespace qor::web
