#pragma once
// The side of a served unit that runs in the unit's own thread: its session (start-up
// search, keep-alive, reconnect), the preset store the recalls use, the dispatcher that
// takes every request in turn with the session token, the local control socket, and the
// background reading that keeps the unit's picture up to date while nothing else runs.
// Everything it learns goes into the shared snapshot; `changed` says what changed.
#include "control/RequestSink.h"
#include "facility/UnitAccess.h"
#include "presets/PresetMemory.h"

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class UnitSession;

namespace qor {
class UnitOperations;
}

namespace qor::control {
class ControlDispatcher;
class ControlServer;
}

namespace qor::facility {

class QuietTransferUi;

// What a served unit shows, read from any thread under its mutex.
struct UnitSnapshot {
    mutable QMutex mutex;
    UnitState state;
    std::vector<PresetEntry> presets;
    QJsonObject chain;
    LinkCounters counters;
};

struct UnitSetup {
    QString name;
    QStringList searchArgs;    // as the session's start-up search takes them ({"-com", "3"}, none: search)
    bool localSocket = true;   // serve the port's local control socket
    int refreshMs = 5000;      // how often the playing preset and the card are asked for
    int keepAliveMs = 1000;
};

class UnitWorker : public QObject {
    Q_OBJECT
public:
    UnitWorker(UnitSetup setup, std::shared_ptr<UnitSnapshot> snapshot, QObject* parent = nullptr);
    ~UnitWorker() override;

    // Hooks, called in the unit's thread; set before start().
    std::function<void(const QString& line)> log;
    // The start-up search is over: whether the unit answered, and when another program
    // holds the port, the words for it (the unit is then not served); whether the local
    // socket is served.
    std::function<void(bool found, const QString& heldElsewhere, bool socketServed)> started;
    // What changed in the snapshot: 1 state, 2 presets, 4 chain.
    std::function<void(int what)> changed;
    // A recall or backup was answered (for the audit log and the metrics).
    std::function<void(const QString& what, const control::Origin& origin, const QByteArray& answer)> ran;

    // In the unit's thread from here on.
    void start();
    void submit(const control::Request& request, const control::Origin& origin,
                std::function<void(const QByteArray&)> answer, std::function<bool()> wanted);
    void backup(const control::Origin& origin, std::function<void(int)> progress,
                std::function<void(bool ok, const QByteArray& document, const QString& error)> done);
    // The program ends: what is queued is answered so, nothing new starts.
    void end();

    enum Changed { StateChanged = 1, PresetsChanged = 2, ChainChanged = 4 };

private:
    void tick();
    void schedule(int ms);
    bool readIdentity();
    bool readPlaying();
    bool readNextPreset();
    void played(int index, const PresetRecord& record);
    void connectionChanged(bool connected);
    QByteArray recall(int index);
    void setBusy(const QString& what, int percent);
    // Changes the snapshot under its lock; tells `changed` what differs.
    void update(const std::function<void(UnitState&)>& state);
    void updateEntry(const PresetEntry& entry);
    void updateChain(const QJsonObject& chain);
    void copyCounters();
    // The local socket's requests for a program that shows the unit elsewhere (PRESETS,
    // CHAIN, BACKUP, WATCH), answered from the snapshot as a panel answers them.
    void serveWatchers();
    QByteArray watchLine() const;
    // Watchers told what `what` (Changed flags) moved; the counters' moves with it.
    void tellWatchers(int what);
    // The backup's action, with the token held: the answer line; `document` the document.
    QByteArray readBackup(const std::function<void(int)>& progress, QByteArray* document);

    UnitSetup setup_;
    std::shared_ptr<UnitSnapshot> snapshot_;
    std::unique_ptr<UnitSession> session_;
    PresetMemory memory_;
    std::unique_ptr<QuietTransferUi> ui_;
    std::unique_ptr<UnitOperations> ops_;
    std::unique_ptr<control::ControlDispatcher> dispatcher_;
    std::unique_ptr<control::ControlServer> server_;
    QTimer step_;
    QTimer counters_;
    bool ending_ = false;
    bool needIdentity_ = true;
    bool needPlaying_ = true;
    qint64 nextPlayingMs_ = 0;
    std::vector<bool> unread_;  // presets still to read, by display index
    quint64 presetsVersion_ = 0, chainVersion_ = 0;  // moves of the list and the chain, for watchers
    QByteArray toldWatchers_;
};

} // namespace qor::facility
