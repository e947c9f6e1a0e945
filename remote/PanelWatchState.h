#pragma once
// What the panel shows to the programs that watch it over its control socket: the unit's
// state as the panel sees it (the preset it plays is the one its list shows in bold), its
// preset list as it would play it, and the chain of what plays. The list and the chain each
// carry a counter that moves only when their text does, so a watcher fetches them only then.
// The unit's identification, firmware and card are read once a connection, and only while
// someone watches: a panel nobody watches sends nothing more than before.
#include "facility/PanelWatch.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

namespace qor {
class PanelModel;
}

class PanelWatchState : public QObject {
    Q_OBJECT
public:
    explicit PanelWatchState(qor::PanelModel& model, QObject* parent = nullptr);

    // Someone watches: follow the panel (true), or stop following it (false).
    void setWatched(bool watched);
    // The state now, the list and chain counters brought up to date.
    qor::facility::WatchedUnit now();
    // "OK <json>\n" answers of PRESETS and CHAIN.
    QByteArray presetsAnswer();
    QByteArray chainAnswer();
    // What a long request of the panel's control socket is doing ("backup", 0..100); empty: none.
    void setBusy(const QString& what, int percent);

signals:
    // now() differs from what was last told.
    void changed();

private:
    QByteArray presetsText() const;
    QByteArray chainText() const;
    void look();
    void readIdentity();

    qor::PanelModel& model_;
    bool watched_ = false;
    QByteArray presets_, chain_;
    quint64 presetsVersion_ = 0, chainVersion_ = 0;
    QString identity_, firmware_;
    int card_ = -1;
    QString busy_;
    int busyPercent_ = -1;
    qor::facility::WatchedUnit told_;
    QTimer identityRetry_, tick_;
};
