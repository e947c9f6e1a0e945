#pragma once
// The unit's side of the serial line, served on a raw pseudo-terminal from a
// background thread. Independent of the product's link code on purpose: it is
// the peer that code talks to, so it must not share its mistakes.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qorsim {

// Unit memory served by MemRead/MemWrite: 0x000000 .. 0x05FFFF.
constexpr uint32_t UnitMemorySize = 0x60000;
// Smart card memory served by SmartCardRead/SmartCardWrite: 0x0000 .. 0x1FFF.
constexpr uint32_t CardMemorySize = 0x2000;

// Addresses the programs use.
constexpr uint32_t PresetHeaderAddress = 0x0005C000;
constexpr uint32_t PresetRecordsAddress = 0x0005C010;
constexpr int RecordSize = 128;       // one preset record
constexpr int InternalPresets = 100;  // records at PresetRecordsAddress
constexpr uint32_t BusyPollAddress = 0x00050000;
constexpr uint32_t ConfigRecordAddress = 0x00058000;
constexpr uint32_t ConfigMarkerAddress = 0x0005BFFF;
constexpr uint32_t FirmwareBaseAddress = 0x00040000;
constexpr uint32_t FirmwareMarkerAddress = 0x0005037F;
constexpr uint32_t ChipCardImageAddress = 0x0000F000;  // ChipCardWrite offsets land here
constexpr uint32_t ChipCardImageSize = 0x1000;
constexpr uint16_t CardHeaderAddress = 0x1000;
constexpr uint16_t CardHolderAddress = 0x1010;
constexpr uint16_t CardAreaAddress = 0x1030;
constexpr int CardAreaSize = 768;

// Named misbehaviours, for testing how the programs cope with a bad line.
struct Faults {
    bool silent = false;       // answer nothing at all
    bool refuse = false;       // answer every frame with 0x05 and act on none
    bool badChecksum = false;  // data answers carry a wrong checksum byte
    bool noise = false;        // a few stray bytes before every answer
    int silentAfter = -1;      // answer this many frames, then nothing (-1: never)
    int silentFor = -1;        // with silentAfter: answer again after this many unanswered frames (-1: never)
    int busyPolls = 0;         // MemReads left unanswered after each PrepareBlock
    bool refuseWhileBusy = false;  // those MemReads are refused (0x05) at once instead
    bool keepOnPrepare = false;    // PrepareBlock keeps the block's bytes (a unit that does not erase)
    bool fixedActivePreset = false;  // GetActivePreset keeps its answer whatever is activated
    int hangUpAfter = -1;      // answer this many frames, then close the pty (-1: never)
    int replugAfterMs = -1;    // after a hang-up, a new pty behind the same link this much later (-1: never)
    std::map<uint8_t, int> answerDelayMs;  // command code -> its answer comes this much later
};

// One frame on the wire, in either direction.
struct Frame {
    enum Direction { In, Out };
    enum Kind {
        Command,  // In: a frame from the program
        Ack,      // Out: 0x06
        Refusal,  // Out: 0x05
        Answer,   // Out: 0x02 data checksum 0x03
        Noise     // Out: stray bytes
    };
    Direction direction = In;
    Kind kind = Command;
    QByteArray raw;         // bytes as on the wire
    QByteArray payload;     // In: unescaped payload without checksum; Out Answer: data without checksum
    bool checksumOk = true; // In: payload + checksum summed to 0 modulo 256
    QString text;           // one-line decoded description, e.g. "MemRead 0x0005C000"
    qint64 msec = 0;        // milliseconds since start()

    // "<msec> in|out <text> | <raw hex>"
    QString line() const;
};

struct Options {
    bool pace = false;                 // send and consume bytes at 19200 baud (1920 bytes/s)
    QString identity = "QOR digital";  // Identify answer
    // Called on the simulator's thread for every frame in and out (after it is
    // recorded, before an answer is written). Must not call back into the Simulator.
    std::function<void(const Frame&)> onFrame;
};

class Simulator {
public:
    explicit Simulator(Options options = {});
    ~Simulator();  // stops
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens a raw pty, links portDir/COM<com> to it (portDir is created if
    // missing, a stale link replaced) and starts serving. False + error on failure.
    bool start(const QString& portDir, int com, QString* error = nullptr);
    // Stops serving, closes the pty and removes the link. Safe to call twice.
    void stop();
    bool running() const;

    QString devicePath() const;  // portDir/COM<com>, the name the programs open
    QString ptyPath() const;     // /dev/pts/N behind it

    // Unit memory; out-of-range parts read as zeros and are not written.
    QByteArray unitMemory(uint32_t addr, int n) const;
    void setUnitMemory(uint32_t addr, const QByteArray& data);
    QByteArray cardMemory(uint32_t addr, int n) const;
    void setCardMemory(uint32_t addr, const QByteArray& data);

    void setIdentity(const QString& text);  // Identify answer (default from Options)
    void setCardPresent(bool present);  // default: present
    bool cardPresent() const;
    void setPermissions(uint8_t saveToUnit, uint8_t cardLocked);  // default 1, 0
    void setVersion(uint8_t major, uint8_t minor);                 // default 0x02, 0x16 ("2.16")
    // Sets the active preset now; it then follows the stored presets played (UnitActivation.cpp).
    void setActivePreset(uint8_t area, uint8_t number);            // default 0, 1
    uint8_t activeArea() const;
    uint8_t activeNumber() const;
    void setFaults(const Faults& faults);
    Faults faults() const;

    // Pulls the cable now: the pty closes, the program's open device hangs up. With
    // plugInAfterMs >= 0 a new pty appears behind the same link that much later.
    void unplug(int plugInAfterMs = -1);
    // True while a pty is being served (false between an unplug and the plug-in).
    bool pluggedIn() const;

    // Every frame in and out since start or the last clearTranscript().
    std::vector<Frame> transcript() const;
    void clearTranscript();
    // Command frames received since start (counting bad ones).
    int framesReceived() const;

    // Memory image file: unit memory (UnitMemorySize bytes) followed by the
    // smart card (CardMemorySize bytes); a file of unit memory alone leaves the
    // card as it is. A bad file changes nothing; saving never destroys the old file.
    bool loadImage(const QString& path, QString* error = nullptr);
    bool saveImage(const QString& path, QString* error = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qorsim
