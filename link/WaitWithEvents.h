#pragma once

#include <QEventLoop>

// Waits ms milliseconds (the unit's pause after a block preparation) while the
// window system goes on drawing and running timers. Sleeps, never spins; with no
// application object (a plain tool) it simply sleeps.
void waitWithEvents(int ms, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
