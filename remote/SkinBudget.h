// How much picture memory a whole skin may take: the main window and every
// editor charge their bitmaps, decoded, to one budget before decoding them.
// A skin of sane pictures stays far below it; a hostile one (huge headers,
// tiny run-length files that expand to gigabytes) is refused as broken
// instead of taking the machine's memory.
#pragma once

#include <QtGlobal>

namespace qor {

class SkinBudget {
public:
    static constexpr qint64 DefaultLimit = qint64(256) << 20;  // bytes, decoded

    explicit SkinBudget(qint64 limit = DefaultLimit) : limit_(limit) {}

    // Takes bytes from the budget; false (and nothing taken) when they do not fit.
    bool take(qint64 bytes);
    // Returns bytes taken before (a picture dropped for a larger one, or one that failed to decode).
    void give(qint64 bytes);

    qint64 used() const { return used_; }
    qint64 limit() const { return limit_; }

private:
    qint64 limit_;
    qint64 used_ = 0;
};

// Bytes a picture of width x height takes decoded (32 bits a pixel).
constexpr qint64 decodedPictureBytes(qint64 width, qint64 height) { return width * height * 4; }

} // namespace qor
