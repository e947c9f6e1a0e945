/*
 * Gives each internal preset with a nonblank name its 1-based rank in case-insensitive collated
 * order and sets the rest to 0. stable_sort keeps names that compare equal in record order.
 */
#include "presets/NameRanking.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <vector>

namespace qor {

void RankPresetNames(PresetMemory& memory)
{
    // Byte-wise greater than 21 spaces: leaves out empty names and names of spaces only.
    const std::string blanks(21, ' ');
    // Indices of records whose names take part in the ranking.
    std::vector<int> named;
    for (int i = 0; i < InternalPresets; ++i) {
        memory.presets[i].setSortIndex(0);
        if (memory.presets[i].name() > blanks)
            named.push_back(i);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QString> names(InternalPresets);
    for (int i : named) names[i] = QString::fromLatin1(memory.presets[i].name().c_str());
    std::stable_sort(named.begin(), named.end(),
                     [&](int a, int b) { return collator.compare(names[a], names[b]) < 0; });
    // Ranks fit in uint8_t, because at most InternalPresets names are ranked.
    for (std::size_t pos = 0; pos < named.size(); ++pos)
        memory.presets[named[pos]].setSortIndex(static_cast<uint8_t>(pos + 1));
}

} // namespace qor
