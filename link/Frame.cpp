/*
 * Encodes and checks protocol frames. A payload is escaped byte by byte between start and end
 * markers, followed by its escaped checksum. decode reverses this only for the 04…08 form; answers
 * share the body encoding with other markers.
 */
#include "link/Frame.h"

namespace frame {

uint8_t checksum(const QByteArray& bytes)
{
    unsigned sum = 0;
    for (char c : bytes) sum += uint8_t(c);
    // Example: bytes 0x31 0x10 sum to 0x41, so the checksum is 0xBF, and the three bytes sum to
    // 0x100, which is 0 modulo 256.
    return uint8_t(0u - sum);
}

void appendEscaped(QByteArray& out, uint8_t b)
{
    // Only bytes below 0x20 are escaped. Escape itself is one of them and travels as 0A 2A, so no
    // marker byte appears raw inside a body.
    if (b < 0x20) {
        out.append(char(Escape));
        out.append(char(b + 0x20));
    } else {
        out.append(char(b));
    }
}

QByteArray build(const QByteArray& payload)
{
    QByteArray out;
    // Worst case: every payload byte and the checksum escaped, plus two markers.
    out.reserve(2 * payload.size() + 4);
    out.append(char(Start));
    for (char c : payload) appendEscaped(out, uint8_t(c));
    appendEscaped(out, checksum(payload));
    out.append(char(End));
    return out;
}

QByteArray answer(const QByteArray& data)
{
    QByteArray out;
    out.reserve(2 * data.size() + 4);
    out.append(char(AnswerStart));
    for (char c : data) appendEscaped(out, uint8_t(c));
    appendEscaped(out, checksum(data));
    out.append(char(AnswerEnd));
    return out;
}

std::optional<QByteArray> decode(const QByteArray& f)
{
    if (f.size() < 3 || uint8_t(f.front()) != Start || uint8_t(f.back()) != End) return std::nullopt;
    QByteArray body;
    bool esc = false;
    for (int i = 1; i < f.size() - 1; ++i) {
        uint8_t b = uint8_t(f[i]);
        if (esc) {
            // An escaped byte below 0x20 cannot come from appendEscaped, so the frame is rejected.
            if (b < 0x20) return std::nullopt;
            body.append(char(b - 0x20));
            esc = false;
        } else if (b == Escape) {
            esc = true;
        } else if (b < 0x20) {
            return std::nullopt;
        } else {
            body.append(char(b));
        }
    }
    // A dangling escape fails, and at least one payload byte plus the checksum is required.
    if (esc || body.size() < 2) return std::nullopt;
    unsigned sum = 0;
    for (char c : body) sum += uint8_t(c);
    if (sum % 256 != 0) return std::nullopt;
    // Drops the checksum byte, leaving the payload.
    body.chop(1);
    return body;
}

}  // namespace frame
