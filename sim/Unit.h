#pragma once
// What the unit does with one command: its memories, its settings and the
// answer it gives. No I/O here; the Simulator puts it on a line.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace qorsim {

// Memory blocks that PrepareBlock erases: block n is the 16 KiB from
// 0x040000 + n * 0x4000 (blocks 0-5 the firmware, 6 the configuration with
// its marker, 7 the presets).
constexpr uint32_t PreparedBlockBase = 0x040000;
constexpr uint32_t PreparedBlockSize = 0x4000;
constexpr int PreparedBlocks = 8;

struct Reply {
    enum Kind { None, Ack, Refuse, Data };
    Kind kind = None;
    QByteArray data;  // Data: the answer's data bytes (checksum added on the wire)
};

class Unit {
public:
    Unit();

    // Acts on one good payload and says how to answer. `note` gets a short
    // remark for the transcript when the answer needs explaining (refusal, busy).
    Reply handle(const QByteArray& payload, QString* note = nullptr);

    QByteArray unitMemory(uint32_t addr, int n) const;
    void setUnitMemory(uint32_t addr, const QByteArray& data);
    QByteArray cardMemory(uint32_t addr, int n) const;
    void setCardMemory(uint32_t addr, const QByteArray& data);

    QByteArray image() const;                  // unit memory then card memory
    bool setImage(const QByteArray& image, QString* error);

    QString identity = "QOR digital";
    bool cardPresent = true;
    uint8_t permissions[2] = {1, 0};
    uint8_t version[2] = {0x02, 0x16};
    uint8_t activeArea = 0;      // GetActivePreset: as set, then the stored preset played last
    uint8_t activeNumber = 1;
    int busyPolls = 0;   // MemReads to leave unanswered after a PrepareBlock
    int busyLeft = 0;    // of those, still to come
    bool refuseWhileBusy = false;  // refuse them (0x05) rather than stay silent
    bool eraseOnPrepare = true;    // PrepareBlock erases its block to 0xFF
    bool followActivations = true; // an activation of a stored preset makes it the active one

private:
    // The activation names no preset: the unit recognises the chain it was sent
    // among its stored presets (UnitActivation.cpp).
    void watchActivation(const QByteArray& payload, QString* note);
    void noteRecordRead(int record);
    QString takeActivation();
    std::vector<QByteArray> chainFrames(int record) const;

    QByteArray unit_;
    QByteArray card_;
    bool activating_ = false;
    std::vector<QByteArray> activation_;  // the chain's frames of the activation under way
    int readRecord_ = -1;        // the one preset record read since the last other command
    bool readSeveral_ = false;   // more than one was read
    int hintRecord_ = -1;        // readRecord_ as the activation began
};

// One-line decoded description of a payload from the program, e.g.
// "MemWrite 0x0005C010 n=10: 00 01 ..." or "ModuleParam block=26 slot=3 word=0x00000A00".
QString describePayload(const QByteArray& payload);
QString hex(const QByteArray& bytes);

}  // namespace qorsim
