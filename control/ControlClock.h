#pragma once
// The listeners' time base for deadlines and delays: milliseconds on a monotonic clock.
#include <QElapsedTimer>

namespace qor::control {

inline qint64 nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace qor::control
