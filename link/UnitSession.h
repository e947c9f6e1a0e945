#pragma once
// The unit session: the one owner of the line to the unit in each program, and the one
// rule of who may use it.
//
// - One token says "an action runs". Everything that talks to the unit takes it first:
//   every user action (a press, a key, a knob, a switch, a drop, a paste, a transfer, a
//   dialog that asks the unit), every background transaction (the keep-alive tick, the
//   reconnect probe) and every request from outside. Whoever finds it taken starts
//   nothing: user input is refused (an editor stays as it was, a press does nothing), a
//   background tick is skipped until the next one. The line enforces it: a frame sent
//   while no token is held is a programming error (TokenRule.h), never written.
// - Input that arrives while a background transaction waits is not refused but held by
//   the application and delivered, in order, once the wait is over (BackgroundWait): the
//   user did nothing wrong by clicking while a keep-alive happened to be on the line.
// - The reconnect runs only while no token is held. A line lost under an action stays
//   lost (TComm sends nothing) until the action has ended, so a broken-off action ends
//   and sends nothing more, on the old line or a new one.
// - A lost line is reported once, after the action that noticed it has ended, and one
//   report at a time: a drop while its message is open opens no other.

#include "link/Comm.h"
#include "link/LinkGate.h"
#include "link/PortSearch.h"
#include "link/Reconnect.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

// Holds the session token for its lifetime. Movable, not copyable.
class SessionToken {
public:
    SessionToken() = default;
    // Takes the token when nothing runs; otherwise an empty token (false).
    static SessionToken take(TComm& comm);
    // Joins the action that runs (code called from within it), or takes the token when
    // nothing runs. Never empty.
    static SessionToken join(TComm& comm);
    SessionToken(SessionToken&& o) noexcept : comm_(o.comm_) { o.comm_ = nullptr; }
    SessionToken& operator=(SessionToken&& o) noexcept;
    SessionToken(const SessionToken&) = delete;
    SessionToken& operator=(const SessionToken&) = delete;
    ~SessionToken() { release(); }

    explicit operator bool() const { return comm_ != nullptr; }
    void release();

    // Whether take() would get the token now: no action runs and no transaction waits.
    // The one "busy" there is: input that would start an action asks this.
    static bool available(const TComm& comm) { return comm.idle(); }

private:
    explicit SessionToken(TComm* comm);
    TComm* comm_ = nullptr;
};

class UnitSession : public QObject {
    Q_OBJECT
public:
    explicit UnitSession(QObject* parent = nullptr);

    TComm comm;
    // The session's link gate; its `connected` flag follows connected().
    LinkGate gate{comm};
    Reconnect reconnect{comm};

    // The start-up search: probes the ports the arguments ask for, asks whether to go on
    // without a unit, and decides connected(). Without a unit the searched ports are
    // probed again about once a second. False when the user chose to end the program.
    bool start(const QStringList& args, SearchUi& ui);
    // Whether the unit answers (the link gate is open).
    bool connected() const { return gate.connected; }
    // Opens or closes the gate; closed, the ports in `probe` (none: the port in use) are
    // probed until the unit answers there.
    void setConnected(bool connected, std::vector<ProbeTarget> probe = {});
    // Where the reconnect looks, as users name it ("COM1", "/dev/ttyUSB0", ...).
    QStringList searchedLabels() const;

    // Shows the lost-line message; set by the program (its caption, its window). Called
    // with the token held and never inside another wait.
    std::function<void()> tellLoss;
    // True while the lost-line message is open.
    bool reportingLoss() const { return reporting_; }

signals:
    // The gate opened or closed. Emitted after a reconnect found the unit, outside any wait.
    void connectionChanged(bool connected);

private:
    void lineLost();
    void reportLossWhenIdle();

    std::vector<ProbeTarget> probe_;
    bool reporting_ = false;
    bool reportPending_ = false;
    bool lostSinceConnected_ = false;  // the gate closed for a lost line: its opening is a reconnect
};
