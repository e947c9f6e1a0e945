#pragma once
// The keep-alive of a line: one KeepAlive frame a second as a background transaction,
// while it is switched on, the gate is open and nothing holds the session token. An
// action is never interrupted by it: a tick that finds the token taken is skipped, and
// long transfers keep the unit alive within their own action (sendWithinAction). The
// programs' one switch: the panel and the service turn it on; Tlq and qorctl's one-shot
// commands never do.
#include <QObject>
#include <QTimer>

#include <functional>

class LinkGate;

class KeepAlive : public QObject {
    Q_OBJECT
public:
    explicit KeepAlive(LinkGate& gate, QObject* parent = nullptr);

    void setOn(bool on);
    // What the program wants besides an open gate, asked at every tick (the panel: a
    // preset has been selected); unset, nothing more.
    void setWanted(std::function<bool()> wanted) { wanted_ = std::move(wanted); }
    // Switched on (whether or not the unit answers now).
    bool isOn() const { return timer_.isActive(); }
    // Switched on, wanted, the gate open and the line there: ticks go out.
    bool running() const;
    // Milliseconds between two ticks (1000); tests shorten it.
    void setInterval(int ms) { timer_.setInterval(ms); }

    // One keep-alive frame as part of the running action (the caller holds the token);
    // nothing from inside a wait, where the line is busy.
    void sendWithinAction();
    // One tick now: what the timer does.
    void tick();

private:
    LinkGate& gate_;
    QTimer timer_;
    std::function<bool()> wanted_;
};
