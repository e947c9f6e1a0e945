#pragma once
// The link's waiting rule, the one place it is decided:
//
// - A transaction the user started (a press, a key, a knob, a transfer button) waits with
//   every event running: windows repaint, timers tick, and further input reaches its
//   handlers, which refuse it while the session token is held (the hourglass shows that
//   it is not taken).
// - A transaction the user did not start (the keep-alive tick, the reconnect probe) is a
//   background wait: for as long as it lasts, mouse, key and wheel input is held and
//   delivered, in order, right after it ends. So no handler, and no modal editor, ever
//   runs inside it, and nothing the user does is lost to the one-transaction rule of
//   TComm::Send.
//
// A background transaction takes the session token (UnitSession.h), so it never starts
// while anything else runs, and nothing the user does can start inside it.
//
// User input reaches the application's main thread only: a line run in a thread of its own
// (a served unit) has nothing to hold, and the count is kept per thread.

class BackgroundWait {
public:
    BackgroundWait();
    ~BackgroundWait();
    BackgroundWait(const BackgroundWait&) = delete;
    BackgroundWait& operator=(const BackgroundWait&) = delete;

    // True while user input is being held.
    static bool holding();

private:
    static thread_local int depth_;
    class InputHold;
    InputHold* hold_ = nullptr;
};
