#pragma once
// Byte-level framing as seen from the unit: frames come in as
// 0x04, escaped payload, escaped checksum, 0x08; data answers go out as
// 0x02, escaped data, escaped checksum, 0x03. A byte below 0x20 travels as
// 0x0A followed by the byte + 0x20, so control bytes never occur in a body.

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace qorsim {

constexpr uint8_t AnswerStart = 0x02;
constexpr uint8_t AnswerEnd = 0x03;
constexpr uint8_t FrameStart = 0x04;
constexpr uint8_t RefuseByte = 0x05;
constexpr uint8_t AckByte = 0x06;
constexpr uint8_t FrameEnd = 0x08;
constexpr uint8_t EscapeByte = 0x0A;

// The longest body we accept; the program's frames stay far below it.
constexpr int MaxFrameBody = 300;

// Payload fields are big-endian.
inline uint32_t be32(const QByteArray& p, int i)
{
    return (uint32_t(uint8_t(p.at(i))) << 24) | (uint32_t(uint8_t(p.at(i + 1))) << 16) |
           (uint32_t(uint8_t(p.at(i + 2))) << 8) | uint32_t(uint8_t(p.at(i + 3)));
}
inline uint16_t be16(const QByteArray& p, int i) { return uint16_t((uint8_t(p.at(i)) << 8) | uint8_t(p.at(i + 1))); }

struct InFrame {
    QByteArray raw;      // 0x04 .. 0x08 as received
    QByteArray payload;  // unescaped, without the checksum byte
    bool checksumOk = false;
};

// Collects frames from a byte stream. Bytes outside a frame (the "Start"
// greeting, line noise) are ignored; a 0x04 inside a frame starts over.
class FrameDecoder {
public:
    std::optional<InFrame> feed(uint8_t b);

private:
    bool inFrame_ = false;
    bool escape_ = false;
    QByteArray raw_;
    QByteArray body_;
};

// The checksum byte that makes data + checksum sum to 0 modulo 256.
uint8_t checksumFor(const QByteArray& data);
// Appends b, escaped when below 0x20.
void appendEscaped(QByteArray& out, uint8_t b);
// 0x02, escaped data, escaped checksum (+1 when corrupt), 0x03.
QByteArray encodeAnswer(const QByteArray& data, bool corruptChecksum = false);

}  // namespace qorsim
