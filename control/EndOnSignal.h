#pragma once
// SIGTERM (a service manager's stop, a session's logout) and SIGINT (Ctrl+C) turned into a
// signal of the event loop, so a program ends through its own code: its destructors run and
// its control socket file goes with its server.
#include <QObject>

class QSocketNotifier;

namespace qor::control {

class EndOnSignal : public QObject {
    Q_OBJECT
public:
    // Catches SIGTERM and SIGINT from now on; one object per program.
    explicit EndOnSignal(QObject* parent = nullptr);
    ~EndOnSignal() override;

    // How many have come so far.
    int received() const { return received_; }
    // The name of a signal as users know it ("SIGTERM").
    static QString name(int signalNumber);

signals:
    // On the event loop, once per signal caught.
    void caught(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
};

} // namespace qor::control
