#pragma once
// A unit whose port a running panel holds, reached through the panel's local control
// socket: a watching connection keeps the state (and fetches the preset list and the chain
// when the panel says they changed); each recall and backup asks on a connection of its
// own, and the panel runs it as its own action (a recall is the click on its row). When
// the panel ends or its socket goes, the unit shows not connected, says where it looks, and
// tries again every `retryMs`; `gone` tells whoever may take the port then. The service's
// TCP requests for the unit (RECALL, STATUS) go to the panel the same way.
#include "control/RequestSink.h"
#include "facility/PanelWatch.h"
#include "facility/UnitAccess.h"

#include <QTimer>

#include <map>
#include <memory>

namespace qor::control {
class ControlConnection;
}

namespace qor::facility {

class HeldUnit : public UnitAccess, public control::RequestSink {
    Q_OBJECT
public:
    // `device`: the port as the programs open it; its panel serves localSocketPath(device).
    HeldUnit(const QString& name, const QString& device, QObject* parent = nullptr);
    ~HeldUnit() override;

    // Starts watching (again); until the panel answers the unit shows not connected.
    void start();
    // Whether the panel answered the watch and is still there.
    bool watching() const { return watching_; }

    QString name() const override { return name_; }
    UnitState state() const override { return state_; }
    std::vector<PresetEntry> presets() const override { return presets_; }
    QJsonObject chain() const override { return chain_; }
    LinkCounters counters() const override { return counters_; }
    void recall(int displayIndex, const Requester& who, std::function<void(bool ok, const QString& text)> done) override;
    void backup(const Requester& who, std::function<void(int percent)> progress,
                std::function<void(bool ok, const QByteArray& document, const QString& error)> done) override;
    // RECALL and STATUS, asked of the panel; the answer line as the panel gives it.
    void submit(const control::Request& request, const control::Origin& origin,
                std::function<void(const QByteArray&)> answer, std::function<bool()> wanted = {}) override;

    int retryMs = 1000;
    // Nothing from the panel for this long (it pings every few seconds): taken as gone.
    int silenceMs = 15000;
    // Requests running at once; beyond it a request is answered busy.
    int maxRequests = 8;

signals:
    // The panel ended or its socket went (after it had answered).
    void gone();

private:
    struct Answer {
        bool ok = false;
        QByteArray text;  // after "OK " / "ERR ", or why no answer came
    };
    void watchAgain();
    void watchLine(const QByteArray& line);
    void lost(const QString& why);
    void follow(const WatchedUnit& unit);
    void fetchPresets();
    void fetchChain();
    void ask(const QByteArray& line, int timeoutMs, std::function<void(const QByteArray&)> interim,
             std::function<void(const Answer&)> done);
    void writeAudit(const control::Origin& who, const QString& request, bool ok, const QString& text);

    QString name_, device_;
    UnitState state_;
    std::vector<PresetEntry> presets_;
    QJsonObject chain_;
    LinkCounters counters_;
    quint64 presetsVersion_ = 0, chainVersion_ = 0;
    bool presetsKnown_ = false, chainKnown_ = false;
    bool fetchingPresets_ = false, fetchingChain_ = false;
    control::ControlConnection* watch_ = nullptr;
    bool watching_ = false;
    QTimer retry_, silence_;
    // Requests asked and not yet answered, by number: answered when this unit goes.
    std::map<int, std::function<void(const Answer&)>> pending_;
    int nextRequest_ = 0;
};

} // namespace qor::facility
