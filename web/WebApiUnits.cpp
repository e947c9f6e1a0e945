// The WebApi's routes that reach the units: recall, backup jobs, the event stream; and the
// audit log's tail.
#include "web/WebApi.h"

#include "link/LinkLost.h"
#include "presets/PresetRecall.h"
#include "web/WebApiParts.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QUrlQuery>

namespace qor::web {

using qor::control::Role;
using qor::facility::UnitAccess;

namespace {

// Serializes without whitespace, so each event or stream payload stays on a single line.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray presetsEvent(const UnitAccess& unit)
{
    return compact({{QStringLiteral("unit"), unit.name()}, {QStringLiteral("presets"), qor::facility::presetsJson(unit.presets())}});
}

QByteArray chainEvent(const UnitAccess& unit)
{
    return compact({{QStringLiteral("unit"), unit.name()}, {QStringLiteral("chain"), unit.chain()}});
}

} // namespace

// The order of the checks decides the status. Success comes first, then "busy", then a lost link.
// For example, ok=false with text "busy ..." on a disconnected unit gives 409, not 503. Any other
// refusal gives 422.
int recallStatus(bool ok, const QString& text, bool connected)
{
    if (ok) return 200;
    if (text.startsWith(QLatin1String("busy"))) return 409;
    if (!connected || text == linkLostText()) return 503;
    return 422;
}

void WebApi::recall(const HttpRequest& request, std::shared_ptr<HttpExchange> exchange, const Caller& caller, UnitAccess& unit)
{
    // If the body is not valid JSON or not an object, index stays empty and the caller gets 400. A
    // numeric preset is first turned into text, so 7 becomes "7" and is parsed like the string
    // "7".
    QJsonParseError parsed{};
    const QJsonDocument body = QJsonDocument::fromJson(request.body, &parsed);
    const QJsonValue preset = body.object().value(QStringLiteral("preset"));
    std::optional<int> index;
    if (parsed.error == QJsonParseError::NoError && body.isObject())
        index = qor::parsePresetNumber(preset.isDouble() ? QString::number(preset.toDouble()) : preset.toString());
    if (!index)
        return exchange->respond(errorResponse(
            400, QStringLiteral("the body must be {\"preset\":\"N\"}, N one of 1 to 100 or A, B, C")));
    // The unit may be destroyed before its answer arrives. The QPointer then reads as null, the
    // unit counts as not connected, and the status is 503 unless the text begins with "busy".
    QPointer<UnitAccess> guarded(&unit);
    unit.recall(*index, {caller.source, caller.name, request.peerText()}, [exchange, guarded](bool ok, const QString& text) {
        const int status = recallStatus(ok, text, guarded && guarded->state().connected);
        exchange->respond(jsonResponse(status, QJsonDocument(QJsonObject{{QStringLiteral("ok"), ok}, {QStringLiteral("text"), text}})));
    });
}

// The 202 with the job id is sent before the unit starts, so the HTTP request ends at once.
// Progress and the result reach the caller as "backup" events, and the document is fetched later
// through download.
void WebApi::backup(const HttpRequest& request, HttpExchange& exchange, const Caller& caller, UnitAccess& unit)
{
    BackupJob* job = jobs_.start(unit.name(), caller.owner, now());
    if (!job)
        return exchange.respond(errorResponse(409, QStringLiteral("a backup of %1 runs already").arg(unit.name())));
    const QByteArray id = job->id;
    exchange.respond(jsonResponse(202, QJsonDocument(QJsonObject{{QStringLiteral("job"), QString::fromLatin1(id)}})));
    QPointer<WebApi> self(this);
    unit.backup(
        {caller.source, caller.name, request.peerText()},
        [self, id](int percent) {
            // Both callbacks capture only a QPointer and the job id. If the WebApi is gone, or the
            // job is no longer found at this time, they do nothing.
            BackupJob* running = self ? self->jobs_.find(id, self->now()) : nullptr;
            // Progress after completion is ignored, and so is a second completion. The done check
            // keeps the first result.
            if (!running || running->done) return;
            // Out-of-range reports are pinned, so 150 becomes 100 and -5 becomes 0.
            running->percent = std::clamp(percent, 0, 100);
            self->pushBackup(*running);
        },
        [self, id](bool ok, const QByteArray& document, const QString& error) {
            BackupJob* ended = self ? self->jobs_.find(id, self->now()) : nullptr;
            if (!ended || ended->done) return;
            ended->done = true;
            ended->ok = ok;
            ended->document = document;
            ended->error = ok ? QString() : error;
            if (ok) ended->percent = 100;
            // The final state is pushed before finish is called, so streams see done and ok for
            // this job.
            self->pushBackup(*ended);
            self->jobs_.finish(*ended, self->now());
        });
}

void WebApi::pushBackup(const BackupJob& job)
{
    streams_.push("backup",
                  compact({{QStringLiteral("unit"), job.unit},
                           {QStringLiteral("job"), QString::fromLatin1(job.id)},
                           {QStringLiteral("percent"), job.percent},
                           {QStringLiteral("done"), job.done},
                           {QStringLiteral("ok"), job.done ? QJsonValue(job.ok) : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("error"), job.error}}),
                  true);
}

void WebApi::download(HttpExchange& exchange, const Caller& caller, const QByteArray& id)
{
    BackupJob* job = jobs_.find(id, now());
    // Another's job is as unknown as none: its id tells nothing.
    if (!job || job->owner != caller.owner)
        return exchange.respond(errorResponse(
            404, QStringLiteral("no such backup: each is downloaded once, within 10 minutes, by whoever asked for it")));
    if (!job->done)
        return exchange.respond(errorResponse(409, QStringLiteral("the backup is not finished (%1 %)").arg(job->percent)));
    if (!job->ok) {
        // The error is copied before the job is removed, so the message never reads from a removed
        // job. A failed backup is reported once and then forgotten.
        const QString error = job->error;
        jobs_.remove(id);
        return exchange.respond(errorResponse(422, QStringLiteral("the backup failed: %1").arg(error)));
    }
    const QString date = QDateTime::fromMSecsSinceEpoch(now()).date().toString(Qt::ISODate);
    // The document is copied into the response before remove. The file is named
    // "<unit>-<date>.json", with the date in ISO form on the server's clock.
    HttpResponse response{200, "application/json", job->document, {}};
    response.headers.emplace_back("Content-Disposition",
                                  QStringLiteral("attachment; filename=\"%1-%2.json\"").arg(job->unit, date).toUtf8());
    jobs_.remove(id);
    exchange.respond(response);
}

void WebApi::logLines(const HttpRequest& request, HttpExchange& exchange)
{
    const QString asked = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(QStringLiteral("lines"));
    bool number = true;
    // A missing parameter means 200 lines. "abc" sets number to false and "0" falls below 1, so
    // both give 400.
    const int lines = asked.isEmpty() ? 200 : asked.toInt(&number);
    if (!number || lines < 1 || lines > 1000)
        return exchange.respond(errorResponse(400, QStringLiteral("lines must be a number from 1 to 1000")));
    QJsonArray out;
    if (options_.log)
        for (const QByteArray& line : options_.log->tail(lines)) {
            const QJsonDocument entry = QJsonDocument::fromJson(line);
            // Lines that are not JSON objects are skipped, so the array may hold fewer entries
            // than asked for. Without a log it is empty.
            if (entry.isObject()) out.append(entry.object());
        }
    exchange.respond(jsonResponse(200, QJsonDocument(out)));
}

void WebApi::events(std::shared_ptr<HttpExchange> exchange, const Caller& caller)
{
    if (!streams_.open(exchange, caller.role >= Role::Engineer, caller.owner)) {
        // If the refused exchange has already closed, nothing is sent.
        if (exchange->alive()) exchange->respond(errorResponse(503, QStringLiteral("too many open event streams; try again later")));
        return;
    }
    // These events go only to the new exchange. Each fresh stream starts with the full state of
    // every unit before later pushes arrive.
    for (const UnitAccess* unit : units_) {
        exchange->pushEvent("unit", compact(unit->state().toJson(now())));
        exchange->pushEvent("presets", presetsEvent(*unit));
        exchange->pushEvent("chain", chainEvent(*unit));
    }
}

void WebApi::pushState(UnitAccess* unit, bool always)
{
    const qor::facility::UnitState state = unit->state();
    const qint64 at = now();
    // Whether the unit is answering depends on the time, so it is stored next to the state. A
    // change in either one is pushed, unless always forces a push.
    const bool answering = state.answering(at);
    if (!always && state == pushed_[unit] && answering == answering_[unit]) return;
    pushed_[unit] = state;
    answering_[unit] = answering;
    streams_.push("unit", compact(state.toJson(at)));
}

void WebApi::watch(UnitAccess* unit)
{
    // The seeded values keep the first stateChanged from pushing a state no different from the
    // current one. Presets and chain events are pushed on every signal, without such a comparison.
    pushed_[unit] = unit->state();
    answering_[unit] = pushed_[unit].answering(now());
    connect(unit, &UnitAccess::stateChanged, this, [this, unit] { pushState(unit, false); });
    connect(unit, &UnitAccess::presetsChanged, this, [this, unit] { streams_.push("presets", presetsEvent(*unit)); });
    connect(unit, &UnitAccess::chainChanged, this, [this, unit] { streams_.push("chain", chainEvent(*unit)); });
}

} // namespace qor::web
