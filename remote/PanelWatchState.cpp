#include "remote/PanelWatchState.h"

#include "control/ControlProtocol.h"
#include "control/StatusAnswer.h"
#include "facility/UnitReading.h"
#include "panel/PanelModel.h"
#include "presets/PresetFiles.h"
#include "presets/PresetRecall.h"
#include "presets/UnitStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace qor;

PanelWatchState::PanelWatchState(PanelModel& model, QObject* parent) : QObject(parent), model_(model)
{
    connect(&model_, &PanelModel::changed, this, &PanelWatchState::look);
    connect(&model_.session, &UnitSession::connectionChanged, this, [this](bool connected) {
        // Another connection may be another unit.
        identity_.clear();
        firmware_.clear();
        card_ = -1;
        if (connected) QTimer::singleShot(0, this, &PanelWatchState::readIdentity);
        look();
    });
    // The line's counters and the unit's last answer move without the panel changing.
    tick_.setInterval(250);
    connect(&tick_, &QTimer::timeout, this, &PanelWatchState::look);
    identityRetry_.setSingleShot(true);
    identityRetry_.setInterval(500);
    connect(&identityRetry_, &QTimer::timeout, this, &PanelWatchState::readIdentity);
}

void PanelWatchState::setWatched(bool watched)
{
    if (watched == watched_) return;
    watched_ = watched;
    // Never inside the caller (a socket's signal): the read waits for the line.
    if (watched_) {
        QTimer::singleShot(0, this, &PanelWatchState::readIdentity);
        tick_.start();
    } else {
        identityRetry_.stop();
        tick_.stop();
    }
}

void PanelWatchState::readIdentity()
{
    if (!watched_ || !identity_.isEmpty() || !model_.session.connected()) return;
    SessionToken token = SessionToken::take(model_.session.comm);
    if (!token) {
        // The user's action or a request runs: asked again once it may have ended.
        identityRetry_.start();
        return;
    }
    const QByteArray answer = control::statusAnswer(model_.session, QStringLiteral("panel"));
    token.release();
    const auto s = answer.startsWith("OK ") ? UnitStatus::parse(QString::fromUtf8(answer.mid(3).trimmed())) : std::nullopt;
    if (!s) return;  // the line broke off: the next connection asks again
    identity_ = s->identity;
    firmware_ = s->firmware;
    card_ = s->card;
    look();
}

void PanelWatchState::setBusy(const QString& what, int percent)
{
    busy_ = what;
    busyPercent_ = what.isEmpty() ? -1 : percent;
    look();
}

QByteArray PanelWatchState::presetsText() const
{
    // As the panel would play them: nothing before its presets were read from the unit
    // (a recall is refused then), the card's rows not while the unit has no card.
    const bool placeholders = model_.marks.loads() == 0;
    std::vector<facility::PresetEntry> entries;
    for (int i = 0; i < InternalPresets + 3; ++i) {
        facility::PresetEntry e;
        e.index = i;
        e.name = QString::fromLatin1(model_.memory.presets[DisplayToRecord(i)].name().c_str());
        e.state = placeholders ? facility::PresetEntry::Placeholder
            : i >= InternalPresets && card_ == 0 ? facility::PresetEntry::NoCard
                                                : facility::PresetEntry::Stored;
        entries.push_back(e);
    }
    return QJsonDocument(facility::presetsJson(entries)).toJson(QJsonDocument::Compact);
}

QByteArray PanelWatchState::chainText() const
{
    // What plays: the selected preset (its stored side while comparing), or before any
    // selection the one the unit reported, once the list holds the unit's presets.
    if (!model_.session.connected()) return "{}";
    const int record = model_.playingRecord();
    const PresetRecord* playing = model_.selected() >= 0 ? model_.playing()
        : record >= 0 && model_.marks.loads() > 0        ? &model_.memory.presets[record]
                                                          : nullptr;
    if (!playing || record < 0) return "{}";
    return QJsonDocument(facility::chainEntry(*playing, RecordToDisplay(record))).toJson(QJsonDocument::Compact);
}

QByteArray PanelWatchState::presetsAnswer()
{
    now();
    return "OK " + presets_ + '\n';
}

QByteArray PanelWatchState::chainAnswer()
{
    now();
    return "OK " + chain_ + '\n';
}

facility::WatchedUnit PanelWatchState::now()
{
    // The counters move only when the text does: a recall changes the chain, not the list.
    if (const QByteArray p = presetsText(); p != presets_) {
        presets_ = p;
        ++presetsVersion_;
    }
    if (const QByteArray c = chainText(); c != chain_) {
        chain_ = c;
        ++chainVersion_;
    }
    facility::WatchedUnit u;
    facility::UnitState& s = u.state;
    UnitSession& session = model_.session;
    s.connected = session.connected();
    s.where = s.connected ? session.comm.portLabel() : session.searchedLabels().join(QStringLiteral(", "));
    s.identity = identity_;
    s.firmware = firmware_;
    s.card = card_;
    const int record = s.connected ? model_.playingRecord() : -1;
    if (record >= 0) {
        s.activePreset = RecordToDisplay(record);
        // Before the presets were read the list holds placeholders, not the unit's names.
        if (model_.marks.loads() > 0)
            s.activeName = QString::fromLatin1(model_.memory.presets[record].name().c_str());
    }
    u.counters = session.comm.counters();
    s.lastAnswerMs = u.counters.lastAnswerMs;
    s.busy = busy_;
    s.busyPercent = busyPercent_;
    u.presetsVersion = presetsVersion_;
    u.chainVersion = chainVersion_;
    return u;
}

void PanelWatchState::look()
{
    if (!watched_) return;
    const facility::WatchedUnit u = now();
    if (u == told_) return;
    told_ = u;
    emit changed();
}
