/*
 * A fixed table describes module kinds 2 to 15, one row each, and is reached by kind number or by
 * key. carriesMarker compares a slot with a kind's standard slot range. moveChainSlot reorders a
 * chain array in place.
 */
#include "modules/ModuleKinds.h"

#include <cstring>

namespace qor {

namespace {

// Indexed by kind - 2.
constexpr ModuleKindInfo kinds[] = {
    {10, 8, 8, 6, 26, 0, nullptr, false, 6, "expander", "Expander"},      // 2 expander
    {9, 10, 10, 7, 26, 0, nullptr, false, 7, "compressor", "Compressor"},     // 3 compressor
    {1, 1, 1, 0, 31, 0, nullptr, false, 0, "sub", "Sub (low cut)"},       // 4 sub (low cut)
    {2, 2, 2, 9, 30, 0, "Phase", false, 9, "phase", "Phase"},       // 5 phase
    {3, 9, 9, 5, 28, 0, "AGC", false, 5, "agc", "AGC"},         // 6 AGC
    {8, 3, 3, 8, 27, 0, nullptr, false, 8, "de_esser", "De-esser"},       // 7 de-esser
    {11, -1, -1, 10, 32, 3, "Delay", true, 10, "delay", "Delay"},    // 8 delay
    {12, -1, -1, 11, 29, 3, nullptr, true, 11, "reverb", "Reverb"},    // 9 reverb
    {0, -1, -1, -1, -1, 0, nullptr, true, 20, "input", "Input"},     // 10 input
    {4, 4, 7, 1, 25, 0, nullptr, false, 1, "eq1", "EQ band 1"},       // 11 EQ band 1
    {5, 4, 7, 2, 25, 0, nullptr, false, 2, "eq2", "EQ band 2"},       // 12 EQ band 2
    {6, 4, 7, 3, 25, 0, nullptr, false, 3, "eq3", "EQ band 3"},       // 13 EQ band 3
    {7, 4, 7, 4, 25, 0, nullptr, false, 4, "eq4", "EQ band 4"},       // 14 EQ band 4
    {13, -1, -1, 19, 20, 3, nullptr, true, 19, "limiter", "Limiter"},    // 15 limiter
};

} // namespace

// Rows start at kind 2, so kind 11 reads kinds[9]. Any kind outside 2..15 gives nullptr instead of
// reading past the table.
const ModuleKindInfo* moduleKindInfo(int kind)
{
    if (kind < 2 || kind > 15)
        return nullptr;
    return &kinds[kind - 2];
}

// This is a linear strcmp search over all fourteen rows, so key must point to a terminated string.
// The 0 returned for no match is never a real kind, because kinds start at 2.
int moduleKindByKey(const char* key)
{
    for (int kind = 2; kind <= 15; ++kind)
        if (std::strcmp(kinds[kind - 2].key, key) == 0)
            return kind;
    return 0;
}

// Example: EQ band 1 (kind 11) has the range 4..7, so it is marked in slot 3 or slot 8 but not in
// slot 5. Kinds whose standardFirst is -1 (delay, reverb, input, limiter) and unknown kinds never
// carry the marker.
bool carriesMarker(int kind, int slot)
{
    const ModuleKindInfo* k = moduleKindInfo(kind);
    if (!k || k->standardFirst < 0)
        return false;
    return slot < k->standardFirst || slot > k->standardLast;
}

// Example with chain {a,b,c,d}: moving from 0 to 2 shifts b and c down and gives {b,c,a,d}, while
// moving from 2 to 0 gives {c,a,b,d}. Equal or out-of-range indices leave the chain untouched.
void moveChainSlot(uint8_t* chain, int slotCount, int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= slotCount || to >= slotCount)
        return;
    // The moving kind is saved first, because the shift overwrites chain[from].
    const uint8_t moving = chain[from];
    if (from < to)
        for (int i = from; i < to; ++i)
            chain[i] = chain[i + 1];
    else
        for (int i = from; i > to; --i)
            chain[i] = chain[i - 1];
    chain[to] = moving;
}

} // namespace qor
