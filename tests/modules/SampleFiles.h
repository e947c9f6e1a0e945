// Preset files as the programs write them, for the document and diff tests: the
// start-up image, named presets, and images of random settings that every knob can
// reach (fixed seeds, so a failure repeats).
#pragma once

#include "modules/ModuleKnobs.h"
#include "modules/PotMath.h"
#include "presets/NameRanking.h"
#include "presets/PresetFiles.h"

#include <random>
#include <string>

namespace samples {

inline qor::PresetMemory startUp()
{
    qor::PresetMemory m;
    qor::UpdateChecksums(m);
    return m;
}

// Every module's knobs at random positions, random on/off, a random valid chain order.
inline void randomise(qor::PresetRecord& r, std::mt19937& rng, int index)
{
    using namespace qor::modules;
    auto pick = [&rng](int n) { return int(rng() % uint32_t(n)); };
    r.setName(index % 7 == 0 ? std::string() : "Take " + std::to_string(pick(100000)) + (index % 3 ? "" : " \"live\""));
    uint8_t chain[14] = {10, 4, 5, 7, 11, 12, 13, 14, 2, 6, 3, 8, 9, 15};
    std::shuffle(chain + 1, chain + 13, rng);
    for (int j = 0; j < 14; ++j) r.setChain(j, chain[j]);
    for (const Module& m : allModules()) {
        uint32_t w = 0;
        for (const Knob& k : m.knobs) {
            switch (k.type) {
            case KnobType::Switch: w = k.field.put(w, pick(2)); break;
            case KnobType::Choice: w = k.field.put(w, k.choice->names[size_t(pick(int(k.choice->names.size())))].first); break;
            case KnobType::Pot: w = k.field.put(w, k.pot->move(pick(qor::editors::PotMax + 1))); break;
            }
        }
        if (m.kind == qor::ModPhase && index % 4 == 1) w |= 0x00000F0Fu;  // bits no knob owns
        if (m.word() == qor::editors::InputWordIndex) r.setInputWord(w);
        else r.setModuleWord(m.word(), w);
    }
    if (index % 5 == 0) r.setModuleWord(13, uint32_t(rng()) & 0x7FFFFFFFu);  // a word of no module
    if (index % 11 == 1 && r.nameLength() < 17) r.bytes[size_t(qor::PresetRecord::NameOffset + r.nameLength() + 1)] = 'x';  // after the name
    if (index % 13 == 2) r.bytes[0x24] = 5;  // reserved
}

inline qor::PresetMemory randomImage(unsigned seed)
{
    std::mt19937 rng(seed);
    qor::PresetMemory m;
    for (int i = 0; i < qor::ImageRecords; ++i) randomise(m.presets[size_t(i)], rng, i);
    m.setHolderText("Studio " + std::to_string(seed));
    qor::RankPresetNames(m);
    qor::UpdateChecksums(m);
    return m;
}

// A card whose slot B holds a preset cleared of its name, and whose holder name has
// bytes after its end, as cards written elsewhere may have.
inline qor::PresetMemory cardWithEmptySlot()
{
    qor::PresetMemory m = randomImage(11);
    qor::ResetPreset(m.presets[102]);
    m.presets[102].setName("");
    m.holderName[31] = 0x7E;
    qor::UpdateChecksums(m);
    return m;
}

} // namespace samples
