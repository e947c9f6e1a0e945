#pragma once
// Byte-level frames of the serial protocol.
//   to the unit:   04, escaped payload, escaped checksum, 08
//   from the unit: 02, escaped data, escaped checksum, 03
// Escaping: a byte b < 0x20 travels as 0A, b + 0x20. The checksum makes the unescaped
// bytes sum to 0 modulo 256.

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace frame {

inline constexpr uint8_t Start = 0x04;
inline constexpr uint8_t End = 0x08;
inline constexpr uint8_t AnswerStart = 0x02;
inline constexpr uint8_t AnswerEnd = 0x03;
inline constexpr uint8_t Escape = 0x0A;
inline constexpr uint8_t Ack = 0x06;
inline constexpr uint8_t Nak = 0x05;

uint8_t checksum(const QByteArray& bytes);
void appendEscaped(QByteArray& out, uint8_t b);
// 04 ... 08 around payload
QByteArray build(const QByteArray& payload);
// 02 ... 03 around data, as the unit sends it
QByteArray answer(const QByteArray& data);
// Payload of a 04 ... 08 frame with a good checksum; nothing otherwise.
std::optional<QByteArray> decode(const QByteArray& frame);

}  // namespace frame
