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
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(flags);
}
