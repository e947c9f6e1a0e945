/*
 * Connects the panel's control socket to the panel's model and window. The constructor gives the
 * dispatcher one callback per request (recall, status, presets, chain, backup) and gives the
 * server a watch callback, so each request ends in a method here or in the PanelWatchState. Watch
 * updates are published only while the server counts watchers. Every line that the dispatcher or
 * the model logs is shown by the window and also parsed into one audit entry.
 */
#include "remote/PanelControl.h"

#include "control/StatusAnswer.h"
#include "facility/UnitReading.h"
#include "panel/PanelModel.h"
#include "remote/TLQForm.h"

#include <QDateTime>

#include <cstdio>
#include <memory>

#include <pwd.h>
#include <unistd.h>

using namespace qor::control;

namespace {

// Gives the effective user's name for the audit entry. The reentrant lookup writes into the local
// buffer; if it fails or finds no entry, the numeric uid is used instead.
QString localUser()
{
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(::geteuid());
}

} // namespace

PanelControl::PanelControl(TTLQForm& window, QObject* parent)
    : QObject(parent), w_(window), model_(window.model), dispatcher_(model_.session.comm), server_(dispatcher_),
      watched_(model_)
{
    // The shared_ptr keeps the callable copyable. Because warned lives inside the mutable lambda,
    // only the first failed append reaches stderr and later failures pass silently.
    audit = [log = std::make_shared<AuditLog>(), warned = false](const AuditEntry& e) mutable {
        QString error;
        if (!log->append(e, &error) && !warned) {
            warned = true;
            std::fprintf(stderr, "Qorremote: %s (said once; the panel goes on)\n",
                         qPrintable(error));
        }
    };
    dispatcher_.recall = [this](int preset) { return recall(preset); };
    dispatcher_.status = [this] { return status(); };
    dispatcher_.presets = [this] { return watched_.presetsAnswer(); };
    dispatcher_.chain = [this] { return watched_.chainAnswer(); };
    dispatcher_.backup = [this](const std::function<void(int)>& progress) { return backup(progress); };
    // The first watch request turns following on and answers with the current state line.
    // PanelWatchState then emits changed as the panel moves.
    server_.watchState = [this] {
        watched_.setWatched(true);
        return qor::facility::watchEventLine(watched_.now());
    };
    connect(&watched_, &PanelWatchState::changed, this, [this] {
        // Once the last watcher has gone, the next change switches following off instead of
        // publishing. That stops the tick and the identity reads until watchState is called again.
        if (server_.watchers() == 0) {
            watched_.setWatched(false);
            return;
        }
        server_.publish(qor::facility::watchEventLine(watched_.now()));
    });
    // The name box shows what plays; its tooltip tells who asked for it last.
    connect(&dispatcher_, &ControlDispatcher::logged, &w_, &TTLQForm::tellRequest);
    // Requests served and the panel's own recall clicks, one audit entry each.
    connect(&dispatcher_, &ControlDispatcher::logged, this, &PanelControl::writeAudit);
    // The model's recalled signal carries the panel's own clicks, in the same line format as the
    // dispatcher's logged signal.
    connect(&model_, &qor::PanelModel::recalled, this, &PanelControl::writeAudit);
    // Requests still queued are told the program ends rather than finding the socket closed.
    connect(&w_, &TTLQForm::ending, &dispatcher_, &ControlDispatcher::ending);
    server_.followSession(model_.session);
}

QByteArray PanelControl::recall(int displayIndex)
{
    // Refusals come first: the model's own refusal, then a name open for editing in the window.
    // Only when both are empty does the recall run, and its text goes into an OK or an error
    // answer.
    QString answer = model_.recallRefusal();
    if (answer.isEmpty() && w_.nameBeingEdited())
        answer = QStringLiteral("busy: a preset name is being edited on the panel");
    if (!answer.isEmpty())
        return errAnswer(answer);
    return model_.recall(displayIndex, &answer) ? okAnswer(answer) : errAnswer(answer);
}

QByteArray PanelControl::status()
{
    if (!model_.session.gate.connected)
        return errAnswer(QStringLiteral("the panel has no connection to the unit"));
    return statusAnswer(model_.session, QStringLiteral("panel"));
}

QByteArray PanelControl::backup(const std::function<void(int)>& progress)
{
    if (!model_.session.gate.connected)
        return errAnswer(QStringLiteral("the panel has no connection to the unit"));
    // Busy is set before the read and cleared with ({}, -1) on success and on failure alike. Each
    // percent reaches both the watchers and the requester's progress callback.
    watched_.setBusy(QStringLiteral("backup"), 0);
    QByteArray document;
    QString error;
    const bool ok = qor::facility::readBackupDocument(
        model_.session.gate,
        [&](int percent) {
            watched_.setBusy(QStringLiteral("backup"), percent);
            progress(percent);
        },
        &document, &error, true);
    watched_.setBusy({}, -1);
    if (!ok)
        return errAnswer(error);
    return "OK " + document.toBase64() + '\n';
}

void PanelControl::writeAudit(const QString& line)
{
    // "<request> from <source>: <result>", as the dispatcher and the panel's list log it.
    if (!audit) return;
    // Example: for "recall 12 from panel click: OK 12 News", from is 9, the source starts at 15
    // and the colon is at 26. So request is "recall 12", source is "panel click" and result is "OK
    // 12 News".
    const qsizetype from = line.indexOf(QLatin1String(" from "));
    // The search starts after " from ", so a ": " inside the request is not taken for the
    // separator.
    const qsizetype colon = line.indexOf(QLatin1String(": "), from + 6);
    if (from < 0 || colon < 0) return;
    const QString source = line.mid(from + 6, colon - from - 6);
    QString result = line.mid(colon + 2);
    AuditEntry e;
    e.timeMs = QDateTime::currentMSecsSinceEpoch();
    e.unit = model_.session.comm.portLabel();
    // Panel clicks are recorded with the source "panel".
    e.source = source == QLatin1String("panel click") ? QStringLiteral("panel") : source;
    e.who = localUser();
    e.request = line.left(from);
    const bool ok = result.startsWith(QLatin1String("OK"));
    e.result = ok ? QStringLiteral("ok") : QStringLiteral("error");
    // Only a leading OK or ERR token is cut off, along with the surrounding whitespace. Any other
    // result text is kept whole and counts as an error.
    if (ok || result.startsWith(QLatin1String("ERR")))
        result = result.mid(ok ? 2 : 3).trimmed();
    e.text = result;
    audit(e);
}
