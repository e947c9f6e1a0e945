#include "sim/Wire.h"

namespace qorsim {

std::optional<InFrame> FrameDecoder::feed(uint8_t b)
{
    if (b == FrameStart) {
        inFrame_ = true;
        escape_ = false;
        raw_ = QByteArray(1, char(b));
        body_.clear();
        return std::nullopt;
    }
    if (!inFrame_)
        return std::nullopt;
    raw_.append(char(b));
    if (b == FrameEnd) {
        inFrame_ = false;
        InFrame f;
        f.raw = raw_;
        uint8_t sum = 0;
        for (char c : body_)
            sum = uint8_t(sum + uint8_t(c));
        // An empty body or a dangling escape is not a frame we can trust.
        f.checksumOk = !body_.isEmpty() && !escape_ && sum == 0;
        f.payload = body_.left(body_.size() - 1);
        raw_.clear();
        body_.clear();
        escape_ = false;
        return f;
    }
    if (b == EscapeByte) {
        escape_ = true;
    } else if (b >= 0x20) {
        body_.append(char(escape_ ? b - 0x20 : b));
        escape_ = false;
    }
    // Other control bytes inside a frame are line noise: skipped.
    if (raw_.size() > MaxFrameBody) {  // runaway frame: drop it, wait for the next start
        inFrame_ = false;
        raw_.clear();
        body_.clear();
    }
    return std::nullopt;
}

uint8_t checksumFor(const QByteArray& data)
{
    uint8_t sum = 0;
    for (char c : data)
        sum = uint8_t(sum + uint8_t(c));
    return uint8_t(0 - sum);
}

void appendEscaped(QByteArray& out, uint8_t b)
{
    if (b < 0x20) {
        out.append(char(EscapeByte));
        out.append(char(b + 0x20));
    } else {
        out.append(char(b));
    }
}

QByteArray encodeAnswer(const QByteArray& data, bool corruptChecksum)
{
    QByteArray out(1, char(AnswerStart));
    for (char c : data)
        appendEscaped(out, uint8_t(c));
    appendEscaped(out, uint8_t(checksumFor(data) + (corruptChecksum ? 1 : 0)));
    out.append(char(AnswerEnd));
    return out;
}

}  // namespace qorsim
