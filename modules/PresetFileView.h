// A preset file's bytes seen as presets: which records it holds under which
// numbers, names fit for a terminal, and what a load would find wrong with it.
#pragma once

#include "presets/NameText.h"
#include "presets/PresetFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace qor::modules {

struct PresetSlot {
    QString number;  // "12", "A"; empty for the one preset of a single-preset file
    int offset;      // of its record in the file
};

// The presets of a file of `kind`, in the order the user numbers them.
std::vector<PresetSlot> presetSlots(PresetFileKind kind);

PresetRecord recordAt(const QByteArray& file, int offset);

// "qor", "qsm", "qsp"; and back (false for any other word).
QString kindWord(PresetFileKind kind);
bool kindFromWord(const QString& word, PresetFileKind& kind);

// "12 \"News\"", "A \"News\"", "\"News\"" for a single preset.
QString presetLabel(const PresetSlot& slot, const PresetRecord& r);

// What the panel's load of this file would complain of: a wrong area checksum and
// each preset that fails validation. Empty for a sound file. `data` is accepted.
QStringList presetFileFindings(const QByteArray& data, PresetFileKind kind);

// Reads a preset file by the rule of every load; false with a message naming the file.
bool readPresetFile(const QString& path, PresetFileKind kind, QByteArray& data, QString& error);

} // namespace qor::modules
