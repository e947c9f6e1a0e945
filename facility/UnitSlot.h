#pragma once
// One unit of the service, whichever program holds its port: a running panel (then the unit
// is a HeldUnit, reached through the panel's control socket) or this process (the unit
// `serve` makes: a ServedUnit). It starts by looking for a panel; when none serves the port
// and no other program holds it, the service takes the port itself; when the panel ends and
// the port comes free, likewise. What the page sees (state, list, chain, signals, the audit
// hook, the listeners' requests) is the current unit's; a switch tells all three changed.
#include "control/RequestSink.h"
#include "facility/UnitAccess.h"

#include <memory>

namespace qor::facility {

class HeldUnit;

class UnitSlot : public UnitAccess, public control::RequestSink {
    Q_OBJECT
public:
    // Makes and starts the unit this process holds; whoever makes it calls panelHolds()
    // when that unit finds the port held by another program.
    using Serve = std::function<std::unique_ptr<UnitAccess>(UnitSlot& slot)>;
    UnitSlot(const QString& name, const QString& device, Serve serve, QObject* parent = nullptr);
    ~UnitSlot() override;

    void start();
    // The port is held by another program: follow the panel that holds it.
    void panelHolds();
    // Whether this process holds the port now.
    bool serving() const { return serving_; }
    UnitAccess* current() const { return unit_.get(); }
    // After the served unit found the port held, it is not tried again for this long (a
    // program that holds the port without serving its socket would make it try for ever).
    int serveAgainMs = 5000;

    QString name() const override { return name_; }
    UnitState state() const override;
    std::vector<PresetEntry> presets() const override;
    QJsonObject chain() const override;
    LinkCounters counters() const override;
    void recall(int displayIndex, const Requester& who, std::function<void(bool ok, const QString& text)> done) override;
    void backup(const Requester& who, std::function<void(int percent)> progress,
                std::function<void(bool ok, const QByteArray& document, const QString& error)> done) override;
    // A request of the service's listeners, to the unit of the moment.
    void submit(const control::Request& request, const control::Origin& origin,
                std::function<void(const QByteArray&)> answer, std::function<bool()> wanted = {}) override;

private:
    void use(std::unique_ptr<UnitAccess> unit, bool serving);
    void panelGone();

    QString name_, device_;
    Serve serve_;
    std::unique_ptr<UnitAccess> unit_;
    bool serving_ = false;
    qint64 heldSinceMs_ = 0;  // when the served unit last found the port held
};

} // namespace qor::facility
