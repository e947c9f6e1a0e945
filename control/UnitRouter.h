#pragma once
// The requests of a service's TCP listener, each passed to the unit it names: "RECALL
// studio2 12", "STATUS studio2". In a one-unit service a request may leave the name out
// (its lines stay as they were); otherwise one without a name, or with a name no unit
// has, is answered ERR naming the units.
#include "control/RequestSink.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace qor::control {

class UnitRouter : public RequestSink {
public:
    // A service set up with several units wants the name even when only one is served.
    bool requireNames = false;

    void add(const QString& name, RequestSink* unit) { units_.emplace_back(name, unit); }
    QStringList names() const;

    void submit(const Request& request, const Origin& origin, std::function<void(const QByteArray&)> answer,
                std::function<bool()> wanted = {}) override;

private:
    std::vector<std::pair<QString, RequestSink*>> units_;
};

} // namespace qor::control
