#pragma once
// Finds the unit again after it went away, or when a program started without one: about
// once a second one of the given ports is opened and asked to identify itself, with
// user input held meanwhile (a background wait). Timer driven, so it sleeps between
// probes; it waits while any action holds the session token.

#include "link/PortSearch.h"

#include <QObject>
#include <QTimer>

#include <vector>

class TComm;

class Reconnect : public QObject {
    Q_OBJECT
public:
    explicit Reconnect(TComm& comm, QObject* parent = nullptr);

    // Probes `ports` in turn until one answers. An empty list probes the device comm had.
    void start(std::vector<ProbeTarget> ports = {});
    void stop();
    bool active() const { return timer_.isActive(); }
    // One probe now (the timer's tick); true when the unit answered.
    bool probe();

    int intervalMs = 1000;

signals:
    // The unit answered Identify (its answer begins with "QOR"); comm is open on it.
    void found(bool unit);

private:
    TComm& comm_;
    QTimer timer_;
    std::vector<ProbeTarget> ports_;
    size_t next_ = 0;
};
