#pragma once
// Backups asked for from the page or the API: one per unit at a time; the finished
// document waits for the one who asked (the same session or token) to download it once,
// for a while, and only a few wait at once.
#include <QByteArray>
#include <QString>

#include <deque>

namespace qor::web {

struct BackupJob {
    QByteArray id;
    QString unit;
    QByteArray owner;  // "session:<id>" or "token:<name>"
    int percent = 0;
    bool done = false;
    bool ok = false;
    QByteArray document;
    QString error;
    qint64 finishedMs = 0;
};

class BackupJobs {
public:
    BackupJobs(int maxKept, qint64 keepMs) : maxKept_(maxKept), keepMs_(keepMs) {}
    // A new job for `unit`; null while one runs for it.
    BackupJob* start(const QString& unit, const QByteArray& owner, qint64 nowMs);
    // The job of that id while it runs or waits; null when there is none (or it has expired).
    BackupJob* find(const QByteArray& id, qint64 nowMs);
    // The job has ended: it waits for its download from now, the oldest waiting ones
    // dropped past the cap.
    void finish(BackupJob& job, qint64 nowMs);
    // The download ends the job.
    void remove(const QByteArray& id);

private:
    void expire(qint64 nowMs);
    int maxKept_;
    qint64 keepMs_;
    std::deque<BackupJob> jobs_;  // in the order started
};

} // namespace qor::web
