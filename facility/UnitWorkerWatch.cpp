// A served unit's local socket answers what a panel's answers for the programs that show the
// unit elsewhere: the preset list, the chain and a backup, and tells watchers each change,
// all from the snapshot the page reads.
#include "facility/UnitWorker.h"

#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "facility/PanelWatch.h"

#include <QJsonDocument>

namespace qor::facility {

void UnitWorker::serveWatchers()
{
    dispatcher_->presets = [this] {
        QMutexLocker lock(&snapshot_->mutex);
        return "OK " + QJsonDocument(presetsJson(snapshot_->presets)).toJson(QJsonDocument::Compact) + '\n';
    };
    dispatcher_->chain = [this] {
        QMutexLocker lock(&snapshot_->mutex);
        return "OK " + QJsonDocument(snapshot_->chain).toJson(QJsonDocument::Compact) + '\n';
    };
    dispatcher_->backup = [this](const std::function<void(int)>& progress) {
        QByteArray document;
        const QByteArray answer = readBackup(progress, &document);
        return answer.startsWith("OK") ? "OK " + document.toBase64() + '\n' : answer;
    };
    server_->watchState = [this] { return toldWatchers_ = watchLine(); };
}

QByteArray UnitWorker::watchLine() const
{
    WatchedUnit u;
    {
        QMutexLocker lock(&snapshot_->mutex);
        u.state = snapshot_->state;
        u.counters = snapshot_->counters;
    }
    u.presetsVersion = presetsVersion_;
    u.chainVersion = chainVersion_;
    return watchEventLine(u);
}

void UnitWorker::tellWatchers(int what)
{
    if (what & PresetsChanged) ++presetsVersion_;
    if (what & ChainChanged) ++chainVersion_;
    if (!server_ || server_->watchers() == 0) return;
    const QByteArray line = watchLine();
    if (line == toldWatchers_) return;
    toldWatchers_ = line;
    server_->publish(line);
}

} // namespace qor::facility
