/*
 * Does all the line work for one served unit inside the unit's thread. start searches for the unit
 * and wires the control dispatcher and the local socket. After that a single-shot timer drives
 * tick, which reads the identity, the playing preset or one preset list entry at a time, and only
 * while no request is queued and the session token is free. Every result goes into the shared
 * snapshot under its mutex, and a change is reported only when the value differs. Recalls and
 * backups run as dispatcher actions, queued with socket and TCP requests, and a reconnect marks
 * everything unread again.
 */
#include "facility/UnitWorker.h"

#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "control/StatusAnswer.h"
#include "facility/QuietTransferUi.h"
#include "facility/UnitReading.h"
#include "link/Commands.h"
#include "link/LinkLost.h"
#include "link/SearchFinding.h"
#include "link/UnitSession.h"
#include "presets/PresetRecall.h"
#include "presets/UnitOperations.h"
#include "presets/UnitStatus.h"

#include <QDateTime>

#include <algorithm>

namespace qor::facility {

namespace {

// A service goes on without the unit and keeps looking for it; what the probes found
// tells whether another program holds the port.
class ServiceSearchUi : public SearchUi {
public:
    // Every probe result of the latest search; mainFinding of these decides whether another
    // program holds the port.
    std::vector<SearchFinding> findings;
    void clearLog() override { findings.clear(); }
    void addLog(const QString&) override {}
    // Always yes: the search never waits for a person.
    bool askContinue() override { return true; }
    void probed(const SearchFinding& finding) override { findings.push_back(finding); }
};

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

const QString& notAnswering()
{
    static const QString text = QStringLiteral("the unit does not answer; looking for it again");
    return text;
}

// The internal presets plus card presets A..C: the length of unread_ and the range of display
// indexes.
constexpr int AllPresets = InternalPresets + 3;

} // namespace

UnitWorker::UnitWorker(UnitSetup setup, std::shared_ptr<UnitSnapshot> snapshot, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), snapshot_(std::move(snapshot)), step_(this), counters_(this),
      unread_(AllPresets, true)
{
    // Restarted by schedule, which keeps only the earliest step wanted.
    step_.setSingleShot(true);
    connect(&step_, &QTimer::timeout, this, &UnitWorker::tick);
    // Copies the link counters into the snapshot every second, besides the copies made after each
    // step and request.
    counters_.setInterval(1000);
    connect(&counters_, &QTimer::timeout, this, &UnitWorker::copyCounters);
}

UnitWorker::~UnitWorker() = default;

void UnitWorker::start()
{
    // Made here rather than in the constructor, so they are created by the thread that runs start.
    session_ = std::make_unique<UnitSession>();
    ui_ = std::make_unique<QuietTransferUi>();
    ops_ = std::make_unique<UnitOperations>(session_->gate, memory_, *ui_);
    dispatcher_ = std::make_unique<control::ControlDispatcher>(session_->comm);
    server_ = std::make_unique<control::ControlServer>(*dispatcher_);
    auto say = [this](const QString& line) {
        if (log) log(line);
    };

    ServiceSearchUi searchUi;
    session_->start(setup_.searchArgs, searchUi);
    const bool found = session_->connected();
    // Written before the early return below, so a held port also shows the ports searched.
    update([&](UnitState& s) {
        s.connected = found;
        s.where = found ? session_->comm.portLabel() : session_->searchedLabels().join(QStringLiteral(", "));
    });
    // A port another program holds stays held: looking again every second would only hide
    // that the unit is served elsewhere.
    if (!found && mainFinding(searchUi.findings).cause == SearchCause::InUse) {
        // In this case start returns without keep-alive, dispatcher callbacks, socket or timers,
        // and started passes the finding's text as heldElsewhere.
        session_->reconnect.stop();
        if (started) started(false, findingText(mainFinding(searchUi.findings)), false);
        return;
    }
    if (found)
        say(QStringLiteral("unit found on %1").arg(session_->comm.portLabel()));
    else
        say(QStringLiteral("no unit on %1; looking again every second").arg(session_->searchedLabels().join(QStringLiteral(", "))));
    session_->gate.keepAlive.setInterval(setup_.keepAliveMs);
    session_->gate.keepAlive.setOn(true);

    // The dispatcher calls back here for RECALL and STATUS. ran copies the counters before
    // reporting, so the counters stored match the answer just given.
    dispatcher_->recall = [this](int preset) { return recall(preset); };
    dispatcher_->status = [this] {
        if (!session_->connected())
            return control::errAnswer(notAnswering());
        return control::statusAnswer(*session_, QStringLiteral("service"));
    };
    dispatcher_->ran = [this](const QString& what, const control::Origin& origin, const QByteArray& answer) {
        copyCounters();
        if (ran) ran(what, origin, answer);
    };
    serveWatchers();
    connect(dispatcher_.get(), &control::ControlDispatcher::logged, this, say);
    connect(server_.get(), &control::ControlServer::logged, this, say);
    connect(session_.get(), &UnitSession::connectionChanged, this, &UnitWorker::connectionChanged);

    // Stays false when no local socket is set up.
    bool served = false;
    if (setup_.localSocket) {
        // The socket is named after the port in use, served also while the unit is away (its
        // scripts hear so); after a reconnect elsewhere it follows.
        served = server_->followSession(
            *session_,
            [say](const QString& port, const QString& why) {
                say(QStringLiteral("local control socket for %1: %2").arg(port, why));
            },
            true);
    }
    counters_.start();
    if (started) started(found, {}, served);
    // The first reading step runs on the next event loop turn.
    schedule(0);
}

void UnitWorker::end()
{
    // Set first: schedule refuses to start the step timer once ending_ is set, so no callback that
    // finishes later can restart the reading.
    ending_ = true;
    step_.stop();
    counters_.stop();
    if (dispatcher_) dispatcher_->ending();
    if (server_) server_->closeLocal();
    if (session_) {
        session_->gate.keepAlive.setOn(false);
        session_->reconnect.stop();
    }
}

void UnitWorker::connectionChanged(bool connected)
{
    if (log)
        log(connected ? QStringLiteral("unit found again on %1").arg(session_->comm.portLabel())
                      : linkLostText() + QStringLiteral(" Looking for it again."));
    update([&](UnitState& s) {
        s.connected = connected;
        s.where = connected ? session_->comm.portLabel() : session_->searchedLabels().join(QStringLiteral(", "));
    });
    copyCounters();
    // On loss the snapshot keeps its old list and preset; only a reconnect starts reading them
    // again.
    if (!connected)
        return;
    // Perhaps another unit, perhaps changed meanwhile: everything is read again.
    needIdentity_ = needPlaying_ = true;
    std::fill(unread_.begin(), unread_.end(), true);
    schedule(0);
}

void UnitWorker::submit(const control::Request& request, const control::Origin& origin,
                        std::function<void(const QByteArray&)> answer, std::function<bool()> wanted)
{
    // Before start has run there is no dispatcher to queue on.
    if (!dispatcher_) {
        answer(control::errAnswer(QStringLiteral("the unit is not served here")));
        return;
    }
    dispatcher_->submit(request, origin, std::move(answer), std::move(wanted));
}

void UnitWorker::backup(const control::Origin& origin, std::function<void(int)> progress,
                        std::function<void(bool, const QByteArray&, const QString&)> done)
{
    if (!dispatcher_) {
        done(false, {}, QStringLiteral("the unit is not served here"));
        return;
    }
    // Shared by the action and its answer: the action fills it, and the answer passes it to done
    // only when the answer reads ok.
    auto document = std::make_shared<QByteArray>();
    dispatcher_->submitAction(
        QStringLiteral("backup"), origin,
        [this, document, progress] { return readBackup(progress, document.get()); },
        [document, done](const QByteArray& answer) {
            const control::Answer a = control::readAnswer(answer);
            done(a.ok, a.ok ? *document : QByteArray(), a.ok ? QString() : a.text);
        });
}

QByteArray UnitWorker::readBackup(const std::function<void(int)>& progress, QByteArray* document)
{
    if (!session_->connected())
        return control::errAnswer(notAnswering());
    // The page sees the backup as busy with its percentage for the whole read; cleared afterwards,
    // whatever the outcome.
    setBusy(QStringLiteral("backup"), 0);
    QString error;
    const bool ok = readBackupDocument(
        session_->gate,
        [this, progress](int percent) {
            setBusy(QStringLiteral("backup"), percent);
            if (progress) progress(percent);
        },
        document, &error);
    setBusy({}, -1);
    if (!ok) {
        document->clear();
        // After a failed backup, the playing preset is read again on the next step, and no partial
        // document is left.
        needPlaying_ = true;
        return control::errAnswer(error);
    }
    // The answer carries only the size; the document reaches done through the shared buffer.
    return control::okAnswer(QStringLiteral("%1 bytes").arg(document->size()));
}

QByteArray UnitWorker::recall(int index)
{
    if (!session_->connected())
        return control::errAnswer(notAnswering());
    const RecallOutcome o = recallFromUnit(*ops_, index);
    // On success, the memory the recall used holds the record, so state, list entry and chain are
    // set without reading again.
    if (o.ok)
        played(index, memory_.presets[DisplayToRecord(index)]);
    else
        needPlaying_ = true;  // perhaps part of it plays: the unit is asked
    // A step 50 ms later follows up, such as reading the playing preset again after a failed
    // recall.
    schedule(50);
    return o.ok ? control::okAnswer(o.text) : control::errAnswer(o.text);
}

void UnitWorker::played(int index, const PresetRecord& record)
{
    const QString name = QString::fromLatin1(record.name().c_str());
    update([&](UnitState& s) {
        s.activePreset = index;
        s.activeName = name;
    });
    updateEntry({index, name, PresetEntry::Stored});
    updateChain(chainEntry(record, index));
}

void UnitWorker::schedule(int ms)
{
    if (ending_) return;
    // Only brings a pending step forward. With 1000 ms left, schedule(200) restarts the timer at
    // 200, while schedule(5000) leaves it as it is.
    if (!step_.isActive() || step_.remainingTime() > ms)
        step_.start(std::max(0, ms));
}

// One small piece of reading at a time, only while nothing else runs: a request that comes
// meanwhile waits for one piece at most.
void UnitWorker::tick()
{
    if (ending_ || !session_ || !session_->connected())
        return;
    // Queued requests and any other holder of the session token go first; the step tries again in
    // 200 ms.
    if (dispatcher_->queued() > 0 || !SessionToken::available(session_->comm)) {
        schedule(200);
        return;
    }
    // A unit that leaves the keep-alive unanswered is not asked for more: its time-outs
    // would only hold the line longer against the next request. Once it answers, the
    // reading goes on.
    const qint64 lastAnswer = session_->comm.counters().lastAnswerMs;
    // With keepAliveMs 1000, reading pauses once the last answer is more than 5000 ms old and is
    // checked again each keep-alive period. A unit not yet answered (0) is not held back.
    if (lastAnswer > 0 && now() - lastAnswer > 3 * qint64(setup_.keepAliveMs) + 2000) {
        schedule(setup_.keepAliveMs);
        return;
    }
    bool ok;
    {
        // The token is held only for the one read and is given up at the end of this block, before
        // the counters are copied.
        SessionToken token = SessionToken::take(session_->comm);
        // Order of priority: the identity, then the playing preset when flagged or due, then one
        // unread list entry.
        if (needIdentity_)
            ok = readIdentity();
        else if (needPlaying_ || now() >= nextPlayingMs_)
            ok = readPlaying();
        else
            ok = readNextPreset();
    }
    copyCounters();
    if (!session_->connected())
        return;  // found again, then everything is read anew
    if (!ok) {
        schedule(setup_.refreshMs);  // a silent unit is asked again later, not at once
        return;
    }
    // With more to do, the next piece runs after 50 ms. Otherwise the step waits until the playing
    // preset is due, kept between 50 ms and refreshMs: due in 3000 ms with refreshMs 5000 gives
    // 3000.
    const bool more = needIdentity_ || needPlaying_ || std::find(unread_.begin(), unread_.end(), true) != unread_.end();
    schedule(more ? 50 : int(std::clamp<qint64>(nextPlayingMs_ - now(), 50, setup_.refreshMs)));
}

bool UnitWorker::readIdentity()
{
    TComm& comm = session_->comm;
    // A nonzero result means no answer within the tries; needIdentity_ stays set, and tick waits
    // refreshMs.
    if (SendUntil(session_->gate, Cmd::single(Cmd::Identify), Cmd::IdentifyTries, TComm::Answered) != 0)
        return false;
    // The identity is the received answer's bytes, EmpfAnz of them, read as Latin-1.
    const QString identity = QString::fromLatin1(reinterpret_cast<const char*>(comm.rxBuffer()), comm.EmpfAnz);
    const QString firmware = readFirmware(session_->gate);
    update([&](UnitState& s) {
        s.identity = identity;
        s.firmware = firmware;
    });
    needIdentity_ = false;
    return true;
}

bool UnitWorker::readPlaying()
{
    LinkGate& gate = session_->gate;
    const int active = readActivePreset(gate);
    const int card = readCardPresent(gate);
    // Fails only when both reads fail; either one alone still updates what it gave.
    if (active < 0 && card < 0)
        return false;
    nextPlayingMs_ = now() + setup_.refreshMs;
    needPlaying_ = false;
    int wasCard, wasActive;
    bool named;
    {
        QMutexLocker lock(&snapshot_->mutex);
        wasCard = snapshot_->state.card;
        wasActive = snapshot_->state.activePreset;
        named = !snapshot_->chain.isEmpty();
    }
    if (card >= 0 && card != wasCard) {
        // Another card (or none): its presets are read again.
        for (int i = InternalPresets; i < AllPresets; ++i) unread_[i] = true;
    }
    update([&](UnitState& s) {
        if (card >= 0) s.card = card;
    });
    // The same preset with a chain already shown is not read again; a new one, or one without a
    // chain, is read in full.
    if (active < 0 || (active == wasActive && named))
        return true;
    PresetRecord record;
    PresetReadFailure why = PresetReadFailure::None;
    if (readUnitPreset(gate, active, record, nullptr, &why)) {
        played(active, record);
        return true;
    }
    // The unit plays a preset it cannot give (an empty slot, a card taken out): its number only.
    update([&](UnitState& s) {
        s.activePreset = active;
        s.activeName.clear();
    });
    updateChain({});
    // Only a line failure asks again soon; an empty or missing preset stays settled until the next
    // regular check.
    if (why == PresetReadFailure::Line) {
        needPlaying_ = true;
        return false;
    }
    return true;
}

bool UnitWorker::readNextPreset()
{
    const auto next = std::find(unread_.begin(), unread_.end(), true);
    // Nothing left unread: there is nothing to do, and that counts as success.
    if (next == unread_.end())
        return true;
    const int index = int(next - unread_.begin());
    bool lineFailed = false;
    const PresetEntry entry = readPresetEntry(session_->gate, index, nullptr, &lineFailed);
    // A line failure leaves the entry unread for a later step; any other outcome is stored as the
    // entry's state.
    if (lineFailed)
        return false;
    unread_[size_t(index)] = false;
    updateEntry(entry);
    return true;
}

void UnitWorker::setBusy(const QString& what, int percent)
{
    update([&](UnitState& s) {
        s.busy = what;
        s.busyPercent = percent;
    });
}

void UnitWorker::update(const std::function<void(UnitState&)>& change)
{
    bool differs;
    {
        QMutexLocker lock(&snapshot_->mutex);
        // Copied before the change so the comparison sees only what change altered, apart from the
        // answer time copied over below.
        UnitState before = snapshot_->state;
        change(snapshot_->state);
        // The last answer's age moves with every keep-alive: read, never pushed.
        before.lastAnswerMs = snapshot_->state.lastAnswerMs;
        differs = !(before == snapshot_->state);
    }
    // The changed callback and the watchers both hear only real differences.
    if (differs && changed) changed(StateChanged);
    if (differs) tellWatchers(StateChanged);
}

void UnitWorker::updateEntry(const PresetEntry& entry)
{
    bool differs;
    {
        QMutexLocker lock(&snapshot_->mutex);
        // at() throws for an index outside the list; each entry goes to the place its own index
        // names.
        PresetEntry& e = snapshot_->presets.at(size_t(entry.index));
        differs = !(e == entry);
        e = entry;
    }
    if (differs && changed) changed(PresetsChanged);
    if (differs) tellWatchers(PresetsChanged);
}

void UnitWorker::updateChain(const QJsonObject& chain)
{
    bool differs;
    {
        QMutexLocker lock(&snapshot_->mutex);
        differs = snapshot_->chain != chain;
        snapshot_->chain = chain;
    }
    if (differs && changed) changed(ChainChanged);
    if (differs) tellWatchers(ChainChanged);
}

void UnitWorker::copyCounters()
{
    if (!session_) return;
    {
        QMutexLocker lock(&snapshot_->mutex);
        snapshot_->counters = session_->comm.counters();
        snapshot_->state.lastAnswerMs = snapshot_->counters.lastAnswerMs;
    }
    // Told with no change flag, unlike update's StateChanged: the counters and the answer time are
    // read, never pushed.
    tellWatchers(0);
}

} // namespace qor::facility
