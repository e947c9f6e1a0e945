/*
 * Keeps one current unit behind a single UnitAccess and forwards reads, actions and listener
 * requests to it. It starts by following a panel through a HeldUnit. When that unit reports gone,
 * no program holds the port, and the served unit last found the port held at least serveAgainMs
 * ago, the Serve factory supplies a unit this process holds. Each switch rewires the signals and
 * the audit hook, then announces all three changes.
 */
#include "facility/UnitSlot.h"

#include "facility/HeldUnit.h"
#include "link/PortHolder.h"

#include <QDateTime>
#include <QTimer>

namespace qor::facility {

UnitSlot::UnitSlot(const QString& name, const QString& device, Serve serve, QObject* parent)
    : UnitAccess(parent), name_(name), device_(device), serve_(std::move(serve))
{
}

UnitSlot::~UnitSlot() = default;

void UnitSlot::start()
{
    panelHolds();
}

void UnitSlot::panelHolds()
{
    // Stamped only when the served unit is being replaced; panelGone measures serveAgainMs from
    // this time.
    if (serving_) heldSinceMs_ = QDateTime::currentMSecsSinceEpoch();
    auto held = std::make_unique<HeldUnit>(name_, device_);
    HeldUnit* h = held.get();
    // Gone (or never there): the port is taken once nobody holds it; until then the panel
    // is looked for again.
    connect(h, &HeldUnit::gone, this, &UnitSlot::panelGone, Qt::QueuedConnection);
    use(std::move(held), false);
    h->start();
}

void UnitSlot::panelGone()
{
    auto* h = qobject_cast<HeldUnit*>(unit_.get());
    // Ignored when the current unit is not a HeldUnit, while that HeldUnit still watches, or when
    // there is no factory.
    if (!h || h->watching() || !serve_) return;
    if (portHolder(device_)) return;  // another program still has it: its panel may come back
    // With serveAgainMs 5000, a held port found at 10000 ms and a gone signal at 12000 ms keep the
    // panel followed. A heldSinceMs_ of 0 never blocks the switch.
    if (heldSinceMs_ && QDateTime::currentMSecsSinceEpoch() - heldSinceMs_ < serveAgainMs) return;
    use(serve_(*this), true);
}

void UnitSlot::use(std::unique_ptr<UnitAccess> unit, bool serving)
{
    if (unit_) {
        // Cutting the old unit's connections first keeps its later signals away from this slot's
        // pages.
        unit_->disconnect(this);
        // Never deleted inside its own signal.
        unit_.release()->deleteLater();
    }
    unit_ = std::move(unit);
    serving_ = serving;
    if (!unit_) return;
    // The hook reads this slot's audit at each call, so an audit set after a switch still reaches
    // the current unit.
    unit_->audit = [this](const control::AuditEntry& e) {
        if (audit) audit(e);
    };
    connect(unit_.get(), &UnitAccess::stateChanged, this, &UnitAccess::stateChanged);
    connect(unit_.get(), &UnitAccess::presetsChanged, this, &UnitAccess::presetsChanged);
    connect(unit_.get(), &UnitAccess::chainChanged, this, &UnitAccess::chainChanged);
    connect(unit_.get(), &UnitAccess::recalled, this, &UnitAccess::recalled);
    // The new unit may differ in everything, so the pages read all three again.
    emit stateChanged();
    emit presetsChanged();
    emit chainChanged();
}

UnitState UnitSlot::state() const
{
    if (unit_) return unit_->state();
    // Without a unit, a bare state with only the name and device, not connected.
    UnitState s;
    s.unit = name_;
    s.where = device_;
    return s;
}

std::vector<PresetEntry> UnitSlot::presets() const
{
    return unit_ ? unit_->presets() : std::vector<PresetEntry>{};
}

QJsonObject UnitSlot::chain() const
{
    return unit_ ? unit_->chain() : QJsonObject{};
}

LinkCounters UnitSlot::counters() const
{
    return unit_ ? unit_->counters() : LinkCounters{};
}

void UnitSlot::recall(int displayIndex, const Requester& who, std::function<void(bool, const QString&)> done)
{
    unit_->recall(displayIndex, who, std::move(done));
}

void UnitSlot::backup(const Requester& who, std::function<void(int)> progress,
                      std::function<void(bool, const QByteArray&, const QString&)> done)
{
    unit_->backup(who, std::move(progress), std::move(done));
}

} // namespace qor::facility

namespace qor::facility {

void UnitSlot::submit(const control::Request& request, const control::Origin& origin,
                      std::function<void(const QByteArray&)> answer, std::function<bool()> wanted)
{
    // Only a unit that is also a request sink takes requests; any other unit gets an error answer.
    if (auto* sink = dynamic_cast<control::RequestSink*>(unit_.get())) {
        sink->submit(request, origin, std::move(answer), std::move(wanted));
        return;
    }
    // Answered on a later event loop turn, so the caller gets the answer after submit returns, as
    // it would from a unit.
    QTimer::singleShot(0, this, [answer] { answer(control::errAnswer(QStringLiteral("the unit takes no requests now"))); });
}

} // namespace qor::facility
