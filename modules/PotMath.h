// Arithmetic of a knob: positions 0..100, counted from the grab point in
// steps of `speed` pixels of horizontal pointer travel.
#pragma once

namespace qor::editors {

inline constexpr int PotMin = 0;
inline constexpr int PotMax = 100;

// A knob speed below 1 would stop the knob or divide by zero: treated as 1.
// Above MaxKnobSpeed (pixels a step, wider than any screen) the keys' steps
// times the speed would overflow and turn the knob the wrong way.
inline constexpr int MaxKnobSpeed = 10000;
constexpr int knobSpeed(int skinValue)
{
    return skinValue < 1 ? 1 : (skinValue > MaxKnobSpeed ? MaxKnobSpeed : skinValue);
}

constexpr int clampPosition(int p) { return p < PotMin ? PotMin : (p > PotMax ? PotMax : p); }

// Frames in a strip of square frames (side = strip height); at least one.
constexpr int stripFrames(int width, int height)
{
    if (height <= 0) return 1;
    const int f = width / height;
    return f < 1 ? 1 : f;
}

// The strip frame that shows a (clamped) position.
constexpr int frameIndex(int position, int frames) { return clampPosition(position) * (frames - 1) / 100; }

// Set at a press at pointer x: the pot does not jump, its position is
// counted from here. Divisions truncate toward zero.
constexpr int grabOffset(int x, int speed, int position) { return x / speed - position; }

// Unclamped position for a pointer at x after a press with grab offset grab.
constexpr int pointerPosition(int x, int speed, int grab) { return x / speed - grab; }

} // namespace qor::editors
