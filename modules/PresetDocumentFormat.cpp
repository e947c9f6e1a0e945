/*
 * Shared by export and import: the record's module words that no module claims, in rising order,
 * and a record as ResetPreset leaves it.
 */
#include "modules/PresetDocumentFormat.h"

#include <algorithm>

namespace qor::modules::document {

std::vector<int> unusedWords()
{
    std::vector<int> out;
    for (int i = 0; i < PresetRecord::ModuleWords; ++i)
        if (std::none_of(allModules().begin(), allModules().end(), [i](const Module& m) { return m.word() == i; }))
            out.push_back(i);
    return out;
}

PresetRecord defaultRecord()
{
    PresetRecord r;
    ResetPreset(r);
    return r;
}

} // namespace qor::modules::document
