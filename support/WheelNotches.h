#pragma once
// Whole notches from a mouse wheel's angle deltas. A wheel sends 120 (one notch)
// at a time; high-resolution wheels and touchpads send a little at a time, so the
// rest is kept for the next event. A turn the other way starts afresh.

namespace qor {

class WheelNotches {
public:
    static constexpr int Notch = 120;

    // Notches for one event's vertical angle delta; positive: turned away from the user.
    int take(int delta)
    {
        if ((delta > 0 && rest_ < 0) || (delta < 0 && rest_ > 0))
            rest_ = 0;
        rest_ += delta;
        const int notches = rest_ / Notch;
        rest_ -= notches * Notch;
        return notches;
    }

private:
    int rest_ = 0;
};

}  // namespace qor
