// Sends a firmware update file to the unit: five block preparations, each
// followed by readiness polls, then every data record in write frames of up
// to 10 bytes at record address + 0x040000, the marker byte and the closing
// command. Reports through UpdateUi; knows nothing of windows.
#pragma once

#include "link/BlockPreparation.h"
#include "link/JobResult.h"
#include "config/maintenance/UpdateMessages.h"

#include <QElapsedTimer>
#include <QByteArray>
#include <QString>
#include <cstdint>

class TComm;

namespace qor {

class UpdateUi;
struct SRecord;

class FirmwareUpdater {
public:
    static constexpr int PrepareWaitMs = 1000;      // after each block preparation
    static constexpr int ReadyPollLimit = 180;      // readiness polls per preparation
    static constexpr int WriteTries = 4;            // sends of one write frame
    static constexpr int WriteEndTries = 2;         // sends of the closing command
    static constexpr int FrameDataMax = 10;         // data bytes per write frame
    static constexpr int ProgressMaximum = 100;
    static constexpr uint32_t MarkerAddress = 0x05037F;
    static constexpr uint8_t MarkerValue = 0xAA;

    struct Preparation {
        uint8_t block;
        uint32_t pollAddress;
    };
    static constexpr Preparation Preparations[5] = {
        {0x04, 0x050000}, {0x05, 0x050000}, {0x01, 0x044000}, {0x02, 0x048000}, {0x03, 0x04C000},
    };

    FirmwareUpdater(TComm& comm, UpdateUi& ui);

    // The whole update with its messages. The file is read and checked first
    // (checkUpdateFile); a file that fails sends nothing. Buttons are disabled
    // from the start of the transfer to its end. The result's state is the
    // UpdateResult (updateResult()), its detail detail().
    JobResult run(const QString& path);

    // Tests shorten the wait after a block preparation.
    void setPrepareWaitMs(int ms) { prepareWaitMs_ = ms; }

    // Why the last run failed, more precisely than the message box (line
    // number and fault of a bad record); empty after success.
    const QString& detail() const { return detail_; }
    // Records and data bytes written by the last run.
    int recordsWritten() const { return records_; }
    qint64 bytesWritten() const { return bytes_; }

private:
    UpdateResult update(const QString& path);
    Readiness prepare(const Preparation& p);
    void showProgress(qint64 done, qint64 total);
    bool writeRecord(const SRecord& r);
    void wait(int ms);
    // Error box for r; withDetail adds the detail (the file's line) to its text.
    UpdateResult fail(UpdateResult r, bool withDetail = false);

    TComm& comm_;
    UpdateUi& ui_;
    int prepareWaitMs_ = PrepareWaitMs;
    QString detail_;
    QString said_;  // the error box of the last run
    int records_ = 0;
    qint64 bytes_ = 0;
    QElapsedTimer clock_;
    qint64 lastLeftS_ = -1;
    int lastPercent_ = -1;
    bool prepared_ = false;  // a block preparation went out in this run
};

// "42 s", "1 min 05 s".
QString timeLeftText(qint64 seconds);

} // namespace qor
