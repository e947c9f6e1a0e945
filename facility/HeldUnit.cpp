/*
 * Mirrors a unit that a running panel drives, by talking line by line to the panel's local control
 * socket. A long-lived watch connection receives the panel's event lines, and follow copies each
 * one into the state. When the preset or chain counter moves, follow starts a fetch. Recalls,
 * status requests, backups and fetches each go through ask on a short-lived connection of their
 * own, with a timeout, a cap on outstanding requests, and an entry in pending_ that the destructor
 * answers. Silence, an ended watch or a bad line goes to lost, which marks the unit disconnected
 * and arms retry_ for another watchAgain.
 */
#include "facility/HeldUnit.h"

#include "control/ControlConnection.h"
#include "control/ControlName.h"
#include "control/ControlProtocol.h"
#include "presets/PresetRecall.h"

#include <QDateTime>
#include <QJsonDocument>

namespace qor::facility {

namespace {

// Longest watch line: a state with long names, escaped.
constexpr int MaxEventBytes = 16 * 1024;
// A recall may wait for the panel's running action; a backup reads the whole unit.
constexpr int RecallTimeoutMs = 120000;
// A backup waits this long for its final answer; progress lines in between do not extend it.
constexpr int BackupTimeoutMs = 600000;
// A PRESETS or CHAIN fetch that fails or times out changes neither the list nor the chain.
constexpr int FetchTimeoutMs = 30000;

} // namespace

// Until the first event the unit shows its device as where and 103 Unknown presets, the length
// presetsFromJson insists on. Both timers are single shot and are restarted explicitly.
HeldUnit::HeldUnit(const QString& name, const QString& device, QObject* parent)
    : UnitAccess(parent), name_(name), device_(device)
{
    state_.unit = name_;
    state_.holder = QStringLiteral("panel");
    state_.where = device_;
    for (int i = 0; i < 103; ++i) presets_.push_back(PresetEntry{i, {}, PresetEntry::Unknown});
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &HeldUnit::watchAgain);
    silence_.setSingleShot(true);
    connect(&silence_, &QTimer::timeout, this, [this] { lost(QStringLiteral("the panel stopped answering")); });
}

// pending_ is moved out first, so a callback that reaches back into this object finds nothing
// pending. Each waiter then gets a failure.
HeldUnit::~HeldUnit()
{
    // Whoever asked hears an answer, also when the service switches away from the panel.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, finish] : pending) finish({false, "the unit is no longer reached through the panel"});
}

void HeldUnit::start()
{
    watchAgain();
}

// One watch connection is reused across retries, and its signals are connected only when it is
// created. A missing socket or a failed open goes through lost, which schedules the next try after
// retryMs.
void HeldUnit::watchAgain()
{
    retry_.stop();
    if (!watch_) {
        watch_ = new control::ControlConnection(this);
        connect(watch_, &control::ControlConnection::received, this, &HeldUnit::watchLine);
        connect(watch_, &control::ControlConnection::ended, this, &HeldUnit::lost);
    }
    // The folder is looked at again each time: it may have been fixed, or tampered with.
    QString why;
    const QString path = control::localSocketPath(device_, &why);
    if (path.isEmpty() || !watch_->open(path, control::requestLine(control::Request::Watch), MaxEventBytes, &why)) {
        lost(why);
        return;
    }
    // The silence timer is armed before any line arrives, so a panel that accepts the connection
    // but never speaks is also taken as gone after silenceMs.
    silence_.start(silenceMs);
}

void HeldUnit::watchLine(const QByteArray& line)
{
    silence_.start(silenceMs);
    // Every line, pings included, pushes the silence deadline back. OK acknowledges WATCH and a
    // ping only shows the panel is alive; neither changes the state.
    if (line == "OK" || line == control::PingLine) {
        watching_ = true;
        return;
    }
    if (auto unit = parseWatchEvent(line)) {
        watching_ = true;
        follow(*unit);
        return;
    }
    // A panel that does not watch (an older one), or garbage: as if it had gone.
    watch_->close();
    // Only the first 80 bytes of the offending line go into the reason.
    lost(QStringLiteral("the panel does not say what it plays (%1)").arg(QString::fromUtf8(line.left(80))));
}

void HeldUnit::follow(const WatchedUnit& unit)
{
    // The panel's view is taken whole, but unit and holder are set from this side. A difference in
    // those fields alone therefore never counts as a change.
    UnitState next = unit.state;
    next.unit = name_;
    next.holder = QStringLiteral("panel");
    // Counters are replaced on every event without a signal; readers see the new ones on their
    // next call.
    counters_ = unit.counters;
    if (next != state_) {
        state_ = next;
        emit stateChanged();
    }
    // A fetch runs when the list is not known (never fetched, or cleared by lost) or when the
    // panel's counter differs. Example: known at version 4, an event saying 5 starts one fetch.
    if (!presetsKnown_ || unit.presetsVersion != presetsVersion_) {
        presetsVersion_ = unit.presetsVersion;
        fetchPresets();
    }
    if (!chainKnown_ || unit.chainVersion != chainVersion_) {
        chainVersion_ = unit.chainVersion;
        fetchChain();
    }
}

void HeldUnit::lost(const QString& why)
{
    // was picks the wording: a panel that had answered "has gone", while one never reached only
    // gives the reason.
    const bool was = watching_;
    watching_ = false;
    silence_.stop();
    if (watch_) watch_->close();
    UnitState next = state_;
    next.connected = false;
    next.where = was ? QStringLiteral("%1: the panel holding it has gone (%2)").arg(device_, why)
                     : QStringLiteral("%1: %2").arg(device_, why);
    // Nothing is known to be playing while no panel answers, so the preset, name and busy fields
    // are cleared.
    next.activePreset = -1;
    next.activeName.clear();
    next.busy.clear();
    next.busyPercent = -1;
    // The next panel may hold other presets: fetched again once it answers.
    presetsKnown_ = chainKnown_ = false;
    if (next != state_) {
        state_ = next;
        emit stateChanged();
    }
    // retry_ is single shot, and each failing watchAgain ends here again, so tries repeat every
    // retryMs until one opens.
    retry_.start(retryMs);
    emit gone();
}

void HeldUnit::fetchPresets()
{
    if (fetchingPresets_) return;  // the answer in flight is followed by another fetch
    fetchingPresets_ = true;
    // The version asked for is kept so the answer can tell whether it is already stale. Example:
    // ask for 4; an event moves the counter to 5 while the answer is in flight, and that fetch
    // returns at once above. The answer is stored, presetsKnown_ becomes false, and a fetch for 5
    // follows.
    const quint64 asked = presetsVersion_;
    ask(control::requestLine(control::Request::Presets), FetchTimeoutMs, {}, [this, asked](const Answer& a) {
        fetchingPresets_ = false;
        const QJsonDocument doc = QJsonDocument::fromJson(a.text);
        const auto entries = a.ok && doc.isArray() ? presetsFromJson(doc.array()) : std::nullopt;
        if (entries) {
            presetsKnown_ = asked == presetsVersion_;
            if (*entries != presets_) {
                presets_ = *entries;
                emit presetsChanged();
            }
        }
        // A follow-up fetch is asked only after a sound answer and while the watch lasts. A failed
        // fetch is not repeated here.
        if (watching_ && entries && asked != presetsVersion_) fetchPresets();
    });
}

void HeldUnit::fetchChain()
{
    if (fetchingChain_) return;
    fetchingChain_ = true;
    const quint64 asked = chainVersion_;
    ask(control::requestLine(control::Request::Chain), FetchTimeoutMs, {}, [this, asked](const Answer& a) {
        fetchingChain_ = false;
        const QJsonDocument doc = QJsonDocument::fromJson(a.text);
        // Unlike the preset list, the chain is accepted as any JSON object, with no check of its
        // contents.
        if (a.ok && doc.isObject()) {
            chainKnown_ = asked == chainVersion_;
            if (doc.object() != chain_) {
                chain_ = doc.object();
                emit chainChanged();
            }
            if (watching_ && asked != chainVersion_) fetchChain();
        }
    });
}

void HeldUnit::recall(int displayIndex, const Requester& who, std::function<void(bool, const QString&)> done)
{
    control::Request request;
    request.kind = control::Request::Recall;
    request.preset = displayIndex;
    // The requester's source fills the first two Origin fields. The answer line is read back into
    // ok and text for done.
    submit(request, {who.source, who.source, who.who, who.address}, [done](const QByteArray& line) {
        const control::Answer a = control::readAnswer(line);
        if (done) done(a.ok, a.text);
    });
}

void HeldUnit::submit(const control::Request& request, const control::Origin& origin,
                      std::function<void(const QByteArray&)> answer, std::function<bool()> wanted)
{
    // Other kinds are refused on the next event-loop turn, so this answer also arrives after
    // submit returns.
    if (request.kind != control::Request::Recall && request.kind != control::Request::Status) {
        QTimer::singleShot(0, this, [answer] {
            answer(control::errAnswer(QStringLiteral("only RECALL and STATUS go to a unit a panel holds")));
        });
        return;
    }
    // Nobody would hear the outcome: nothing goes to the panel for it.
    if (wanted && !wanted()) return;
    const bool recall = request.kind == control::Request::Recall;
    const QByteArray line = recall ? control::recallLine(request.preset) : control::statusLine();
    // RECALL and STATUS share the long timeout. Only a recall is audited and signalled; a status
    // just passes the panel's text back as OK or ERR.
    ask(line, RecallTimeoutMs, {}, [this, recall, request, origin, answer](const Answer& a) {
        const QString text = QString::fromUtf8(a.text);
        if (recall) {
            writeAudit(origin, control::requestText(request), a.ok, text);
            emit recalled(origin.source, a.ok ? QStringLiteral("ok") : QStringLiteral("error"));
        }
        if (answer) answer(a.ok ? control::okAnswer(text) : control::errAnswer(text));
    });
}

void HeldUnit::backup(const Requester& who, std::function<void(int)> progress,
                      std::function<void(bool, const QByteArray&, const QString&)> done)
{
    // The number after ProgressPrefix is clamped, so 150 reports 100. A line whose number does not
    // parse is dropped.
    auto interim = [progress](const QByteArray& line) {
        bool ok = false;
        const int percent = line.mid(control::ProgressPrefix.size()).toInt(&ok);
        if (ok && progress) progress(std::clamp(percent, 0, 100));
    };
    ask(control::requestLine(control::Request::Backup), BackupTimeoutMs, interim, [this, who, done](const Answer& a) {
        QByteArray document;
        QString error = a.ok ? QString() : QString::fromUtf8(a.text);
        if (a.ok) {
            // The document arrives base64 encoded on the answer line. A decoding error or an empty
            // result counts as failure even though the panel said OK.
            auto decoded = QByteArray::fromBase64Encoding(a.text, QByteArray::AbortOnBase64DecodingErrors);
            if (decoded && !decoded.decoded.isEmpty()) document = *decoded;
            else error = QStringLiteral("the panel sent no document");
        }
        // Success means a non-empty document, so the audit entry and done agree with what the
        // caller receives.
        const bool ok = !document.isEmpty();
        writeAudit({who.source, who.source, who.who, who.address}, QStringLiteral("backup"), ok,
                   ok ? QStringLiteral("%1 bytes").arg(document.size()) : error);
        if (done) done(ok, document, error);
    });
}

void HeldUnit::ask(const QByteArray& line, int timeoutMs, std::function<void(const QByteArray&)> interim,
                   std::function<void(const Answer&)> done)
{
    // At maxRequests outstanding requests the next one is refused as busy. The refusal is posted,
    // so it still arrives after ask returns.
    if (int(pending_.size()) >= maxRequests) {
        QTimer::singleShot(0, this, [done] { done({false, "busy: too many requests to the panel at once"}); });
        return;
    }
    // Numbers only grow, so an id is not reused while its entry may still be pending. The timer is
    // a child of the connection and is deleted with it.
    const int id = nextRequest_++;
    auto* c = new control::ControlConnection(this);
    auto* timer = new QTimer(c);
    // The pending entry owns the cleanup: it closes and deletes the connection, then calls done.
    pending_[id] = [c, done](const Answer& a) {
        c->close();
        c->deleteLater();
        done(a);
    };
    // finish runs an entry at most once. An answer, the end of the connection, the timeout, a
    // failed open and the destructor may all reach it; the first erases the entry, and the rest
    // find nothing.
    auto finish = [this, id](const Answer& a) {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        auto f = std::move(it->second);
        pending_.erase(it);
        f(a);
    };
    connect(c, &control::ControlConnection::received, this, [finish, interim](const QByteArray& l) {
        // Progress lines leave the request open. The first OK or ERR line ends it, and so does any
        // other line, as an invalid answer.
        if (l.startsWith(control::ProgressPrefix)) {
            if (interim) interim(l);
        } else if (l == "OK" || l.startsWith("OK ")) {
            // mid(3) drops "OK " and leaves an empty text for a bare OK.
            finish({true, l.mid(3)});
        } else {
            finish({false, l.startsWith("ERR ") ? l.mid(4) : "the panel sent no valid answer"});
        }
    });
    connect(c, &control::ControlConnection::ended, this, [finish](const QString& why) {
        finish({false, QStringLiteral("the panel has gone: %1").arg(why).toUtf8()});
    });
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [finish] { finish({false, "the panel did not answer in time"}); });
    // The answer size cap depends on the request kind, which is read back from the line itself
    // minus its last byte.
    const int cap = control::maxAnswerBytes(control::parseRequest(QByteArrayView(line).chopped(1)).kind);
    QString why;
    const QString path = control::localSocketPath(device_, &why);
    // A failed open is answered through finish on the next turn, so the connection is also torn
    // down and the caller hears after ask returns.
    if (path.isEmpty() || !c->open(path, line, cap, &why)) {
        QTimer::singleShot(0, this, [finish, this, why] {
            finish({false, QStringLiteral("no panel holds %1 now: %2").arg(device_, why).toUtf8()});
        });
        return;
    }
    // The timeout starts only once the line is sent and covers the whole wait for the final
    // answer.
    timer->start(timeoutMs);
}

void HeldUnit::writeAudit(const control::Origin& who, const QString& request, bool ok, const QString& text)
{
    // Without an audit hook nothing is recorded; the caller's answer is unaffected.
    if (!audit) return;
    control::AuditEntry e;
    e.timeMs = QDateTime::currentMSecsSinceEpoch();
    e.unit = name_;
    e.source = who.source;
    e.who = who.who;
    e.address = who.address;
    e.request = request;
    e.result = ok ? QStringLiteral("ok") : QStringLiteral("error");
    e.text = text;
    audit(e);
}

} // namespace qor::facility
