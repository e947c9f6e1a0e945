/*
 * Passes each request to the unit sink whose name it carries, in the order the units were added,
 * and hands on the origin and callbacks unchanged. When no sink fits, it answers ERR itself and
 * lists every known name.
 */
#include "control/UnitRouter.h"

#include <QTimer>

namespace qor::control {

QStringList UnitRouter::names() const
{
    QStringList out;
    for (const auto& u : units_) out << u.first;
    return out;
}

void UnitRouter::submit(const Request& request, const Origin& origin, std::function<void(const QByteArray&)> answer,
                        std::function<bool()> wanted)
{
    RequestSink* unit = nullptr;
    // A nameless request goes to the only unit unless requireNames is set. Otherwise names must
    // match exactly, and when a name occurs twice the last one added gets the request.
    if (request.unit.isEmpty() && units_.size() == 1 && !requireNames) {
        unit = units_.front().second;
    } else {
        for (const auto& u : units_)
            if (u.first == request.unit) unit = u.second;
    }
    if (!unit) {
        // Example: with units a and b, a request for c is answered with an ERR that names c and
        // lists "a, b".
        const QString units = names().join(QStringLiteral(", "));
        const QString why = request.unit.isEmpty()
            ? QStringLiteral("name the unit (RECALL NAME N, STATUS NAME); units here: %1").arg(units)
            : QStringLiteral("no unit named \"%1\" here; units: %2").arg(request.unit, units);
        // As every answer: after this returns.
        QTimer::singleShot(0, [answer, why] { answer(errAnswer(why)); });
        return;
    }
    unit->submit(request, origin, std::move(answer), std::move(wanted));
}

} // namespace qor::control
