#pragma once
// Composite operations of the remote program on the unit's preset memory and smart card,
// built from single commands through the link gate.
#include "presets/PresetMemory.h"
#include "presets/TransferUi.h"

#include <QByteArray>
#include <QObject>

class LinkGate;
class TComm;

namespace qor {

class UnitOperations : public QObject {
    Q_OBJECT
public:
    UnitOperations(LinkGate& gate, PresetMemory& memory, TransferUi& ui, QObject* parent = nullptr);

    // Card byte of CardPresent: non-zero = card inserted; 0 when absent or on failure.
    int QueryCardPresent();
    // One SmartCardWrite payload (0x37, address hi, lo, N, data), written and read back
    // until it matches. 0 success, 1 failure.
    int WriteCardVerified(const QByteArray& frame);
    // PrepareBlock, then wait until the unit answers again. 0 / 1.
    int PrepareBlockAndWait(uint8_t block);
    // MemWrite frames of 10 bytes (the last carries the rest). 0 / 1.
    int WriteUnitMemory(uint32_t address, const uint8_t* data, int length);
    // Recomputes all checksums, then writes records 0..99 as 13 frames each. 0 / 1.
    int WritePresetArea(uint32_t address);
    // Sends presets[currentPreset] to the unit's processing chain. Stops at the first frame
    // the unit leaves unanswered through all its tries, says so, and returns 1; 0 otherwise.
    int ActivatePreset();
    // Sends any record to the processing chain in the same way (the stored side of a
    // comparison); the image is not touched. 0 / 1 as ActivatePreset.
    int ActivateRecord(const PresetRecord& record);
    // Frames of the last activation the unit refused (0x05), and closing frames it left
    // unanswered. The panel goes on as the unit answered; a script that must know the
    // preset plays checks it.
    int activationRefusals() const { return activationRefusals_; }
    // True when the unit answered any frame of the last activation: one it left
    // unfinished then plays part of the record over what played before.
    bool activationReachedUnit() const { return activationReached_; }
    // One keep-alive frame within the running action (the bulk transfers and the
    // activation); the ticks of the line's own keep-alive are KeepAlive's.
    void Timer1Timer();
    // A failure talking to the unit, shown with caption "QOR". When the device went away
    // the user hears that instead, once, whatever failed after it.
    void unitError(const QString& text);

    // Waits for a card's write cycle after a piece has been written at `address`.
    void WaitCardWriteCycle(uint16_t address);

    // Pause after a block preparation before polling; tests shorten it.
    int prepareWaitMs = 1000;

    LinkGate& gate() const { return gate_; }
    TComm& comm() const;
    PresetMemory& memory() const { return memory_; }
    TransferUi& ui() const { return ui_; }

private:
    // Sleeps in the event loop; never spins.
    void waitMs(int ms);

    LinkGate& gate_;
    PresetMemory& memory_;
    TransferUi& ui_;
    int activationRefusals_ = 0;
    bool activationReached_ = false;
};

} // namespace qor
