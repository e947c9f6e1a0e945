/*
 * Builds the unit's command payloads as byte arrays: a one-byte code, then its fields, with
 * numbers most significant byte first. The builders only assemble bytes; framing and escaping
 * happen in TComm::Send. SendUntil repeats one payload until TComm reaches the expected State, and
 * the gate overload checks connected before handing over to the TComm overload.
 */
#include "link/Commands.h"

#include "link/Comm.h"

namespace Cmd {

uint32_t paramHeader(int block, int slot)
{
    // Example: block 7, slot 1 gives 0x80000000 + 0x1C0000 + 0x100 = 0x801C0100.
    return 0x80000000u + (uint32_t(block) << 18) + (uint32_t(slot) << 8);
}

uint32_t placementWord(int block, int slot)
{
    // The same example with bit 28 set becomes 0x901C0100.
    return paramHeader(block, slot) | 0x10000000u;
}

void appendBE16(QByteArray& out, uint16_t v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

void appendBE32(QByteArray& out, uint32_t v)
{
    out.append(char(v >> 24));
    out.append(char((v >> 16) & 0xFF));
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

QByteArray single(uint8_t code)
{
    return QByteArray(1, char(code));
}

QByteArray memWrite(uint32_t address, const QByteArray& data)
{
    QByteArray p = single(MemWrite);
    appendBE32(p, address);
    // The data length goes into a single byte.
    p.append(char(data.size()));
    p.append(data);
    return p;
}

QByteArray memWrite(uint32_t address, const uint8_t* data, int count)
{
    return memWrite(address, QByteArray(reinterpret_cast<const char*>(data), count));
}

QByteArray memRead(uint32_t address)
{
    QByteArray p = single(MemRead);
    appendBE32(p, address);
    return p;
}

QByteArray prepareBlock(uint8_t block)
{
    QByteArray p = single(PrepareBlock);
    // The block number goes out twice: block 7 gives 32 07 07.
    p.append(char(block));
    p.append(char(block));
    return p;
}

QByteArray chipCardWrite(uint16_t offset, const QByteArray& data)
{
    QByteArray p = single(ChipCardWrite);
    // Unlike smartCardWrite, the length byte comes before the 16-bit offset here.
    p.append(char(data.size()));
    appendBE16(p, offset);
    p.append(data);
    return p;
}

QByteArray smartCardWrite(uint16_t address, const QByteArray& data)
{
    QByteArray p = single(SmartCardWrite);
    appendBE16(p, address);
    p.append(char(data.size()));
    p.append(data);
    return p;
}

QByteArray smartCardRead(uint16_t address)
{
    QByteArray p = single(SmartCardRead);
    appendBE16(p, address);
    return p;
}

QByteArray inputSet(uint32_t inputWord)
{
    QByteArray p = single(InputSet);
    appendBE32(p, inputWord);
    return p;
}

QByteArray moduleParam(int block, int slot, uint32_t word)
{
    QByteArray p = single(ModuleParam);
    p.append(char(ModuleParamSelector));
    appendBE32(p, paramHeader(block, slot));
    appendBE32(p, word);
    return p;
}

QByteArray modulePlace(uint32_t word)
{
    QByteArray p = single(ModulePlace);
    p.append(char(ModulePlaceSelector));
    appendBE32(p, word);
    return p;
}

}  // namespace Cmd

int SendUntil(TComm& comm, const QByteArray& payload, int tries, int state, CallSite where)
{
    for (int i = 0; i < tries; ++i) {
        comm.Send(payload, where);
        // The first matching State ends the loop. After a failed loop, State is whatever the last
        // Send left, such as TimedOut. With tries of 0 or less nothing is sent and the result is
        // 1.
        if (comm.State == state) return 0;
    }
    return 1;
}

int SendUntil(LinkGate& gate, const QByteArray& payload, int tries, int state, CallSite where)
{
    if (!gate.connected) return 1;
    return SendUntil(gate.comm(), payload, tries, state, where);
}
