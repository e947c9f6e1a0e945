#pragma once
// What the line did since the program started, for the service's metrics (TComm keeps them):
//   framesSent    every frame written to the port, repeats and probes included;
//   repeats       frames written again because the same frame had just gone unanswered
//                 (the line's own rounds and a caller's next try alike; so is a keep-alive
//                 tick after one that went unanswered);
//   timeouts      transactions that ended unanswered (TimedOut) after all their rounds:
//                 a silent unit adds one per keep-alive tick, however many rounds it had;
//   reconnects    times the session's link gate opened again after the line was lost;
//   lastAnswerMs  when the unit last answered anything (an acknowledgement, a refusal, a
//                 good answer frame): wall clock, ms since the epoch; 0: never.
#include <QtGlobal>

struct LinkCounters {
    quint64 framesSent = 0;
    quint64 repeats = 0;
    quint64 timeouts = 0;
    quint64 reconnects = 0;
    qint64 lastAnswerMs = 0;
};
