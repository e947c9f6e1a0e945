#pragma once
// What a transfer left in the simulated unit's preset area and smart card, checked the same
// way for the panel's transfers and for qorctl's.
#include "FolderSnapshot.h"
#include "sim/Simulator.h"

#include <QByteArray>

#include <gtest/gtest.h>

enum class Unit { Untouched, AsClean, AreaBrokenOff, CardBrokenOff, HeaderNotWritten };

struct UnitMemory {
    QByteArray area;  // header and records
    QByteArray card;  // header, holder name, area
};

inline UnitMemory readUnitMemory(const qorsim::Simulator& s)
{
    return {s.unitMemory(qorsim::PresetHeaderAddress, 16 + 12800), s.cardMemory(qorsim::CardHeaderAddress, 816)};
}

// `before`: the unit before the faulty run; `clean`: after the same transfer on a sound line.
inline void expectUnitEnd(Unit expected, const UnitMemory& before, const UnitMemory& clean, const UnitMemory& now)
{
    switch (expected) {
    case Unit::Untouched:
        EXPECT_EQ(now.area, before.area);
        EXPECT_EQ(now.card, before.card);
        break;
    case Unit::AsClean:
        EXPECT_EQ(now.area, clean.area);
        EXPECT_EQ(now.card, clean.card);
        break;
    case Unit::AreaBrokenOff: {
        // The header is written last; the block's preparation erased it (as flash does), so
        // the unit holds no header that vouches for the part-written area, and nothing
        // of the old records past the break.
        EXPECT_EQ(now.area.left(16), QByteArray(16, '\xFF'));
        const int at = brokenOffAt(now.area.mid(16), clean.area.mid(16));
        EXPECT_GT(at, 0);
        EXPECT_LT(at, 12800);
        EXPECT_EQ(now.area.mid(16 + at), QByteArray(12800 - at, '\xFF'));
        EXPECT_EQ(now.card, before.card);
        break;
    }
    case Unit::HeaderNotWritten:
        // Every record is new; the header, erased by the block's preparation, was never
        // written again.
        EXPECT_EQ(now.area.left(16), QByteArray(16, '\xFF'));
        EXPECT_EQ(now.area.mid(16), clean.area.mid(16));
        EXPECT_EQ(now.card, before.card);
        break;
    case Unit::CardBrokenOff: {
        // The header was invalidated first and never rewritten.
        EXPECT_EQ(now.card.left(16), QByteArray(16, 0));
        const int at = brokenOffAt(now.card.mid(16), clean.card.mid(16));
        EXPECT_GT(at, 0);
        EXPECT_LT(at, 800);
        EXPECT_EQ(now.card.mid(16 + at), before.card.mid(16 + at));
        EXPECT_EQ(now.area, before.area);
        break;
    }
    }
}
