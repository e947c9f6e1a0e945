/*
 * Gives the simulated unit's answer to each command payload, working on two zero-filled byte
 * arrays, the unit memory and the card memory. handle first passes the payload to watchActivation,
 * then dispatches on its first byte, checks the exact length that command needs before touching
 * memory, and returns an Ack, a Data reply, a Refuse with a note, or an empty Reply for no answer
 * at all. State kept between calls, such as busyLeft set by PrepareBlock and counted down by
 * MemRead, makes the order of commands matter. describePayload turns the same payloads into
 * transcript text without changing anything.
 */
#include "sim/Unit.h"

#include "sim/Simulator.h"
#include "sim/Wire.h"

namespace qorsim {

namespace {

// Reads the byte as unsigned, so codes and counts above 0x7F compare and add correctly.
uint8_t at(const QByteArray& p, int i) { return uint8_t(p.at(i)); }

// Written as n <= size - addr so addr + n cannot wrap: with size 0x100 and addr 0xF8, n 8 passes
// and n 9 fails; addr > size is rejected first, so the subtraction never underflows.
bool inRange(uint32_t addr, int n, uint32_t size) { return n >= 0 && addr <= size && uint32_t(n) <= size - addr; }

QByteArray readFrom(const QByteArray& mem, uint32_t addr, int n)
{
    // Bytes past the end of mem read as zero and a negative n gives an empty array, so the result
    // is always max(n, 0) bytes long.
    QByteArray out(qMax(n, 0), '\0');
    for (int i = 0; i < n; ++i) {
        // Summed in 64 bits, so an address near 0xFFFFFFFF cannot wrap back into memory.
        uint64_t a = uint64_t(addr) + uint64_t(i);
        if (a < uint64_t(mem.size()))
            out[i] = mem.at(int(a));
    }
    return out;
}

void writeTo(QByteArray& mem, uint32_t addr, const QByteArray& data)
{
    // Bytes past the end are dropped, so a write straddling the end changes only the part inside.
    for (int i = 0; i < data.size(); ++i) {
        uint64_t a = uint64_t(addr) + uint64_t(i);
        if (a < uint64_t(mem.size()))
            mem[int(a)] = data.at(i);
    }
}

Reply ack() { return {Reply::Ack, {}}; }
Reply data(QByteArray d) { return {Reply::Data, std::move(d)}; }

// note may be null; the reply is the same either way.
Reply refuse(QString* note, const char* why)
{
    if (note)
        *note = QString::fromLatin1(why);
    return {Reply::Refuse, {}};
}

}  // namespace

Unit::Unit() : unit_(int(UnitMemorySize), '\0'), card_(int(CardMemorySize), '\0') {}

QByteArray Unit::unitMemory(uint32_t addr, int n) const { return readFrom(unit_, addr, n); }
void Unit::setUnitMemory(uint32_t addr, const QByteArray& d) { writeTo(unit_, addr, d); }
QByteArray Unit::cardMemory(uint32_t addr, int n) const { return readFrom(card_, addr, n); }
void Unit::setCardMemory(uint32_t addr, const QByteArray& d) { writeTo(card_, addr, d); }

// Card memory follows unit memory, the layout setImage takes back.
QByteArray Unit::image() const { return unit_ + card_; }

// Only two sizes are taken: the unit size alone replaces unit memory and leaves card memory as it
// was, the sum of both replaces both, and any other size changes nothing.
bool Unit::setImage(const QByteArray& image, QString* error)
{
    if (image.size() == int(UnitMemorySize)) {
        unit_ = image;
        return true;
    }
    if (image.size() == int(UnitMemorySize + CardMemorySize)) {
        unit_ = image.left(int(UnitMemorySize));
        card_ = image.mid(int(UnitMemorySize));
        return true;
    }
    if (error)
        *error = QStringLiteral("memory image must be %1 or %2 bytes, not %3")
                     .arg(UnitMemorySize)
                     .arg(UnitMemorySize + CardMemorySize)
                     .arg(image.size());
    return false;
}

Reply Unit::handle(const QByteArray& p, QString* note)
{
    const int len = int(p.size());
    // Checked before watchActivation, which reads the first byte.
    if (len == 0)
        return refuse(note, "empty frame");
    // Every non-empty payload passes here, refused ones included, so preset tracking sees the
    // whole order of commands.
    watchActivation(p, note);
    switch (at(p, 0)) {
    case 0x31: {  // MemWrite: address, count, data
        // Byte 5 is the data count: a count of 10 requires a payload of exactly 16 bytes, 6 of
        // header and 10 of data.
        if (len < 6 || len != 6 + at(p, 5))
            return refuse(note, "bad length");
        const uint32_t addr = be32(p, 1);
        const int n = at(p, 5);
        // writeTo would clip silently; this check is what refuses a write reaching past unit
        // memory.
        if (!inRange(addr, n, UnitMemorySize))
            return refuse(note, "outside unit memory");
        writeTo(unit_, addr, p.mid(6, n));
        return ack();
    }
    case 0x32:  // PrepareBlock: block, block again
        // Both block bytes must agree: 32 05 05 is taken, 32 05 06 refused.
        if (len != 3 || at(p, 1) != at(p, 2))
            return refuse(note, "bad block");
        // A flash sector erase: the block reads 0xFF until it is written again,
        // so a write that breaks off shows as the half-erased block it leaves.
        if (eraseOnPrepare && at(p, 1) < PreparedBlocks)
            writeTo(unit_, PreparedBlockBase + uint32_t(at(p, 1)) * PreparedBlockSize,
                    QByteArray(int(PreparedBlockSize), char(0xFF)));
        // Re-armed by every good PrepareBlock, including one whose block number lies beyond the
        // erased area.
        busyLeft = busyPolls;
        return ack();
    case 0x34: {  // ChipCardWrite: count, offset, data
        if (len < 4 || len != 4 + at(p, 1))
            return refuse(note, "bad length");
        if (!cardPresent)
            return refuse(note, "no card");
        const int n = at(p, 1);
        const uint16_t off = be16(p, 2);
        if (!inRange(off, n, ChipCardImageSize))
            return refuse(note, "outside chip card image");
        // The chip card image lives in unit memory, so its offsets land in unit_ at
        // ChipCardImageAddress, not in card_.
        writeTo(unit_, ChipCardImageAddress + off, p.mid(4, n));
        return ack();
    }
    case 0x36:  // KeepAlive
    case 0x51:  // ActivationEnd
    case 0x55:  // WriteEnd
        return len == 1 ? ack() : refuse(note, "bad length");
    case 0x37: {  // SmartCardWrite: card address, count, data
        if (len < 4 || len != 4 + at(p, 3))
            return refuse(note, "bad length");
        if (!cardPresent)
            return refuse(note, "no card");
        const uint16_t addr = be16(p, 1);
        const int n = at(p, 3);
        if (!inRange(addr, n, CardMemorySize))
            return refuse(note, "outside card memory");
        writeTo(card_, addr, p.mid(4, n));
        return ack();
    }
    case 0x50:  // InputSet: input word
        // The input word is accepted but not stored.
        return len == 5 ? ack() : refuse(note, "bad length");
    case 0x73:  // ModulePlace (0x01, word) / ModuleParam (0x02, header, word)
        // Both module frame shapes are acknowledged without changing memory; only watchActivation
        // makes use of them.
        if ((len == 6 && at(p, 1) == 0x01) || (len == 10 && at(p, 1) == 0x02))
            return ack();
        return refuse(note, "bad module frame");
    case 0xB0: {  // MemRead: address
        if (len != 5)
            return refuse(note, "bad length");
        // Each MemRead uses up one count whatever its address: with busyPolls 2, the two MemReads
        // after a PrepareBlock get no data and the third is served.
        if (busyLeft > 0) {  // still preparing the block: no answer at all, or a refusal
            --busyLeft;
            if (refuseWhileBusy)
                return refuse(note, QStringLiteral("busy, %1 more").arg(busyLeft).toLatin1().constData());
            if (note)
                *note = QStringLiteral("busy, %1 more").arg(busyLeft);
            // A default Reply has kind None, meaning no answer is sent.
            return {};
        }
        const uint32_t addr = be32(p, 1);
        if (!inRange(addr, 16, UnitMemorySize))
            return refuse(note, "outside unit memory");
        // A read overlapping the image even partly gets all zeros: one starting 8 bytes before the
        // image still returns 16 zero bytes.
        if (!cardPresent && addr < ChipCardImageAddress + ChipCardImageSize &&
            addr + 16 > ChipCardImageAddress) {
            // The chip card's configuration image is only there with a card in the slot.
            if (note)
                *note = QStringLiteral("no card");
            return data(QByteArray(16, '\0'));
        }
        return data(readFrom(unit_, addr, 16));
    }
    case 0xB6:  // CardPresent
        // One data byte, 1 with a card and 0 without.
        return len == 1 ? data(QByteArray(1, char(cardPresent ? 1 : 0))) : refuse(note, "bad length");
    case 0xB7: {  // SmartCardRead: card address
        if (len != 3)
            return refuse(note, "bad length");
        if (!cardPresent)
            return refuse(note, "no card");
        const uint16_t addr = be16(p, 1);
        if (!inRange(addr, 16, CardMemorySize))
            return refuse(note, "outside card memory");
        return data(readFrom(card_, addr, 16));
    }
    case 0xF0:  // Identify
        // The identity is cut to 32 bytes but not padded, so a shorter one gives a shorter answer.
        return len == 1 ? data(identity.toLatin1().left(32)) : refuse(note, "bad length");
    case 0xF1:  // GetVersion
        return len == 1 ? data(QByteArray(reinterpret_cast<const char*>(version), 2)) : refuse(note, "bad length");
    case 0xF3:  // GetPermissions
        return len == 1 ? data(QByteArray(reinterpret_cast<const char*>(permissions), 2))
                        : refuse(note, "bad length");
    case 0xF4: {  // GetActivePreset
        if (len != 1)
            return refuse(note, "bad length");
        QByteArray d;
        // Area first, then number.
        d.append(char(activeArea));
        d.append(char(activeNumber));
        return data(d);
    }
    default:
        return refuse(note, "unknown command");
    }
}

QString hex(const QByteArray& bytes)
{
    // For example the bytes 0x31 0xab give "31 AB".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString describePayload(const QByteArray& p)
{
    const int len = int(p.size());
    if (len == 0)
        return QStringLiteral("(empty)");
    // Eight digits with leading zeros, so 0x5C010 shows as 0x0005C010.
    const auto h32 = [&](int i) { return "0x" + QString::number(be32(p, i), 16).rightJustified(8, '0').toUpper(); };
    const auto h16 = [&](int i) { return "0x" + QString::number(be16(p, i), 16).rightJustified(4, '0').toUpper(); };
    switch (at(p, 0)) {
    case 0x31:
        if (len >= 6)
            return QStringLiteral("MemWrite %1 n=%2: %3").arg(h32(1)).arg(at(p, 5)).arg(hex(p.mid(6)));
        break;
    case 0x32:
        if (len == 3)
            return QStringLiteral("PrepareBlock %1 %2").arg(at(p, 1)).arg(at(p, 2));
        break;
    case 0x34:
        if (len >= 4)
            return QStringLiteral("ChipCardWrite offset=%1 n=%2: %3").arg(h16(2)).arg(at(p, 1)).arg(hex(p.mid(4)));
        break;
    case 0x36:
        return QStringLiteral("KeepAlive");
    case 0x37:
        if (len >= 4)
            return QStringLiteral("SmartCardWrite %1 n=%2: %3").arg(h16(1)).arg(at(p, 3)).arg(hex(p.mid(4)));
        break;
    case 0x50:
        if (len == 5)
            return QStringLiteral("InputSet %1").arg(h32(1));
        break;
    case 0x51:
        return QStringLiteral("ActivationEnd");
    case 0x55:
        return QStringLiteral("WriteEnd");
    case 0x73:
        if (len == 6 && at(p, 1) == 0x01)
            return QStringLiteral("ModulePlace %1").arg(h32(2));
        if (len == 10 && at(p, 1) == 0x02) {
            const uint32_t header = be32(p, 2);
            // The block comes from bits 18 to 27 and the slot from bits 8 to 17: header 0x80000000
            // + (26 << 18) + (3 << 8) shows block 26 and slot 3.
            return QStringLiteral("ModuleParam block=%1 slot=%2 word=%3")
                .arg((header >> 18) & 0x3FF)
                .arg((header >> 8) & 0x3FF)
                .arg(h32(6));
        }
        break;
    case 0xB0:
        if (len == 5)
            return QStringLiteral("MemRead %1").arg(h32(1));
        break;
    case 0xB6:
        return QStringLiteral("CardPresent");
    case 0xB7:
        if (len == 3)
            return QStringLiteral("SmartCardRead %1").arg(h16(1));
        break;
    case 0xF0:
        return QStringLiteral("Identify");
    case 0xF1:
        return QStringLiteral("GetVersion");
    case 0xF3:
        return QStringLiteral("GetPermissions");
    case 0xF4:
        return QStringLiteral("GetActivePreset");
    default:
        return QStringLiteral("unknown command: %1").arg(hex(p));
    }
    // Reached only when a known command has the wrong length, after a break above.
    return QStringLiteral("malformed: %1").arg(hex(p));
}

}  // namespace qorsim
