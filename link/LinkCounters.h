#pragma once
// What the line did since the program started, for the service's metrics: frames written,
// repeats of unanswered frames, frames that stayed unanswered, reconnects after a loss, and
// when the unit last answered (wall clock, ms since the epoch; 0: never).
#include <QtGlobal>

struct LinkCounters {
    quint64 framesSent = 0;
    quint64 repeats = 0;
    quint64 timeouts = 0;
    quint64 reconnects = 0;
    qint64 lastAnswerMs = 0;
};
