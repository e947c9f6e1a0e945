/*
 * Keeps, for each address, a failure count and when its last refusal is answered, so each new
 * failure gets a doubling delay queued after the earlier ones.
 */
#include "control/GuessDelay.h"

#include <algorithm>

namespace qor::control {

namespace {
constexpr qint64 ForgetMs = 60000;
}

qint64 GuessDelay::failed(const QString& address, qint64 nowMs, int* count)
{
    if (failures_.size() > 4096)  // many addresses: keep only the recent ones
        std::erase_if(failures_, [nowMs](const auto& entry) { return nowMs - entry.second.lastMs > ForgetMs; });
    Failures& f = failures_[address];
    if (nowMs - f.lastMs > ForgetMs && f.answerAtMs < nowMs) f.count = 0;
    ++f.count;
    f.lastMs = nowMs;
    // With the defaults, count 1 waits 250 ms, count 3 waits 1000 ms, and count 6 and up waits
    // 8000 ms.
    const qint64 delay = std::min<qint64>(qint64(firstMs) << std::min(f.count - 1, 20), maxMs);
    if (count) *count = f.count;
    f.answerAtMs = std::max(f.answerAtMs, nowMs) + delay;
    return f.answerAtMs - nowMs;
}

} // namespace qor::control
