/*
 * Checks frame building and decoding, and the command payload builders, against fixed byte
 * strings. Fixed cases run in both directions: the payload must build to the listed frame, and the
 * frame must decode back to the payload. A seeded random run covers payloads the table does not
 * list. Neither test uses a port or a simulator.
 */
#include "Hex.h"
#include "link/Commands.h"
#include "link/Frame.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct FrameCase {
    const char* name;
    const char* payload;
    const char* frame;
};

// Each case pairs a payload with its complete frame, including the bytes before and after the
// body.
const FrameCase frameCases[] = {
    {"identify", "F0", "04 F0 0A 30 08"},
    {"control byte escaped", "05", "04 0A 25 FB 08"},
    {"0x20 sent as is", "20", "04 20 E0 08"},
    {"zero checksum escaped", "10 F0", "04 0A 30 F0 0A 20 08"},
    {"mem read header", "B0 00 05 C0 00", "04 B0 0A 20 0A 25 C0 0A 20 8B 08"},
    {"every control byte", "02 03 04 05 06 08 0A", "04 0A 22 0A 23 0A 24 0A 25 0A 26 0A 28 0A 2A DA 08"},
};

TEST(LinkFrame, BuildsFramesByteForByte)
{
    for (const auto& c : frameCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(frame::build(hex(c.payload))), show(hex(c.frame)));
        auto back = frame::decode(hex(c.frame));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(show(*back), show(hex(c.payload)));
    }
}

// Whatever the payload, the body carries no control byte and sums to zero.
TEST(LinkFrame, BodyNeverCarriesControlBytes)
{
    // The fixed seed makes the 500 random payloads the same on every run. Their lengths range from
    // 1 to 138 bytes.
    std::mt19937 rng(7);
    for (int n = 0; n < 500; ++n) {
        QByteArray p;
        const int len = 1 + int(rng() % 138);
        for (int i = 0; i < len; ++i) p.append(char(rng() % 256));
        const QByteArray f = frame::build(p);
        ASSERT_LE(f.size(), 280);
        // Only the bytes between the first and last are checked. Each must be at least 0x20 or
        // equal to 0x0A.
        for (int i = 1; i < f.size() - 1; ++i) {
            const uint8_t b = uint8_t(f[i]);
            ASSERT_TRUE(b >= 0x20 || b == 0x0A) << show(f);
        }
        // A failed decode becomes an empty array, which can never equal a payload of at least one
        // byte.
        ASSERT_EQ(frame::decode(f).value_or(QByteArray()), p);
    }
}

struct PayloadCase {
    const char* name;
    QByteArray payload;
    const char* expected;
};

TEST(LinkCommands, PayloadBuilders)
{
    const PayloadCase cases[] = {
        {"compressor knob", Cmd::moduleParam(26, 3, 0x00000A00), "73 02 80 68 03 00 00 00 0A 00"},
        {"sub knob", Cmd::moduleParam(31, 0, 0x00000032), "73 02 80 7C 00 00 00 00 00 32"},
        {"place compressor slot 10", Cmd::modulePlace(Cmd::placementWord(26, 10)), "73 01 90 68 0A 00"},
        {"fixed placement", Cmd::modulePlace(Cmd::FixedPlacementWord), "73 01 A0 00 01 00"},
        {"mem read header", Cmd::memRead(Cmd::PresetAreaHeaderAddress), "B0 00 05 C0 00"},
        {"mem write", Cmd::memWrite(0x0005C010, hex("01 02 03")), "31 00 05 C0 10 03 01 02 03"},
        {"prepare block", Cmd::prepareBlock(Cmd::PresetBlock), "32 07 07"},
        {"chip card write", Cmd::chipCardWrite(0x0010, hex("AA BB")), "34 02 00 10 AA BB"},
        {"smart card write", Cmd::smartCardWrite(0x1030, hex("AA BB")), "37 10 30 02 AA BB"},
        {"smart card read", Cmd::smartCardRead(Cmd::CardHolderAddress), "B7 10 10"},
        {"input set", Cmd::inputSet(0x10000003), "50 10 00 00 03"},
        {"identify", Cmd::single(Cmd::Identify), "F0"},
        {"active preset", Cmd::single(Cmd::GetActivePreset), "F4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(c.payload), show(hex(c.expected)));
    }
    // Checks the placement word as a number as well. Its bytes appear in the "place compressor
    // slot 10" payload after 73 01.
    EXPECT_EQ(Cmd::placementWord(26, 10), 0x90680A00u);
}

}  // namespace
