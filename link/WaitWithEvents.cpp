#include "link/WaitWithEvents.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

void waitWithEvents(int ms, QEventLoop::ProcessEventsFlags flags)
{
    if (ms <= 0)
        return;
    if (!QCoreApplication::instance()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QEventLoop loop;
    // A coarse timer may end a 1 s pause up to 50 ms late, time the unit does not ask for.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(flags);
}
