/*
 * Keeps backup jobs in a deque in start order. Finished jobs are pruned by age on every start and
 * find, and by count on finish.
 */
#include "web/BackupJobs.h"

#include "web/WebSessions.h"

#include <algorithm>

namespace qor::web {

void BackupJobs::expire(qint64 nowMs)
{
    // Running jobs never expire; a finished one goes once more than keepMs has passed since it
    // finished.
    std::erase_if(jobs_, [&](const BackupJob& job) { return job.done && nowMs - job.finishedMs > keepMs_; });
}

BackupJob* BackupJobs::start(const QString& unit, const QByteArray& owner, qint64 nowMs)
{
    expire(nowMs);
    // Only a running job blocks its unit; a finished one still waiting for its download does not.
    if (std::any_of(jobs_.begin(), jobs_.end(), [&](const BackupJob& job) { return !job.done && job.unit == unit; }))
        return nullptr;
    BackupJob job;
    job.id = randomId().left(22);
    job.unit = unit;
    job.owner = owner;
    jobs_.push_back(std::move(job));
    return &jobs_.back();
}

BackupJob* BackupJobs::find(const QByteArray& id, qint64 nowMs)
{
    expire(nowMs);
    const auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const BackupJob& job) { return job.id == id; });
    return it == jobs_.end() ? nullptr : &*it;
}

void BackupJobs::finish(BackupJob& job, qint64 nowMs)
{
    job.done = true;
    job.finishedMs = nowMs;
    for (;;) {
        const auto waiting = std::count_if(jobs_.begin(), jobs_.end(), [](const BackupJob& j) { return j.done; });
        if (waiting <= maxKept_) break;
        // Start order makes the first done job the earliest started, not the earliest finished.
        // With maxKept 2 and a third job finishing, the earliest started of the three is dropped.
        jobs_.erase(std::find_if(jobs_.begin(), jobs_.end(), [](const BackupJob& j) { return j.done; }));
    }
}

void BackupJobs::remove(const QByteArray& id)
{
    std::erase_if(jobs_, [&](const BackupJob& job) { return job.id == id; });
}

} // namespace qor::web
