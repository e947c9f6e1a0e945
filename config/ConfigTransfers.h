// Moving the configuration record to and from the unit and the chip card.
// Headless: progress and messages go through ConfigUi, so the window, qorctl
// and the tests run the same code. The caller holds the session token for the
// whole transfer, so nothing else starts on the line meanwhile.
#pragma once

#include "config/ConfigRecord.h"
#include "config/ConfigUi.h"
#include "link/JobResult.h"

#include <cstdint>
#include <functional>

class TComm;

namespace qor::config {

// Unit memory of the configuration.
inline constexpr uint32_t ConfigAddress = 0x058000;
inline constexpr uint8_t ConfigBlock = 6;
inline constexpr uint32_t ConfigMarkerAddress = 0x05BFFF;
inline constexpr uint8_t ConfigMarker = 0x55;
inline constexpr uint32_t ChipCardImageAddress = 0x00F000;
inline constexpr uint8_t ChipCardMagic0 = 0x66;
inline constexpr uint8_t ChipCardMagic1 = 0x99;
inline constexpr int ReadinessPolls = 180;
inline constexpr int PrepareWaitMs = 1000;
inline constexpr int ChipCardFrameWaitMs = 500;

class ConfigTransfers {
public:
    ConfigTransfers(TComm& comm, ConfigUi& ui);

    // Waits `ms` while the event loop runs (replaceable in tests).
    std::function<void(int ms)> wait;
    // Lets pending window messages run.
    std::function<void()> processEvents;
    // Told right after a loaded record was shown (ConfigModel follows it).
    std::function<void()> recordShown;

    // Each is ok when the transfer went through; a failure has already been
    // reported through the ConfigUi, and its text is the result's.
    JobResult saveToUnit(ConfigRecord& record);
    JobResult loadFromUnit(ConfigRecord& record);
    JobResult saveToChipCard(ConfigRecord& record);
    JobResult loadFromChipCard(ConfigRecord& record);

private:
    // Reads 16 bytes at `address`, up to 3 tries; a reply counts only with
    // 16 data bytes.
    bool read16(uint32_t address, uint8_t* out);
    // Tells the user why a transfer stopped.
    void stop(const QString& text, const QString& caption);
    // A save to the unit that did not go through: the reason, and that the
    // configuration was not saved.
    void stopNotSaved(const QString& text);
    // Starts a transfer: true (and said) when the line is gone.
    bool lineIsGone();
    // The result of a transfer, with what the user was told of its failure.
    JobResult finish(bool ok) const;
    void show(ConfigRecord& record);

    TComm& comm_;
    ConfigUi& ui_;
    QString said_;  // the last failure told in this transfer
};

}  // namespace qor::config
