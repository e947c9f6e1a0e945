#pragma once
// What differs between two preset files of one kind: by preset, which fields and words.
#include "presets/PresetFiles.h"

#include <QStringList>

#include <vector>

namespace qor {

struct PresetDifference {
    QString label;      // "Preset 12", "Preset B", "header", "card holder name"
    QString nameA, nameB;
    QStringList fields; // one line per differing field, values of A and B
};

// Both files must be exactly the size of `kind`. False with `error` when they cannot be compared.
bool DiffPresetFiles(const QByteArray& a, const QByteArray& b, PresetFileKind kind,
                     std::vector<PresetDifference>& out, QString& error);

// Field lines for two records ("name", "chain", "moduleWord[7] compressor: 0x... | 0x...").
QStringList RecordDifferences(const PresetRecord& a, const PresetRecord& b);

} // namespace qor
