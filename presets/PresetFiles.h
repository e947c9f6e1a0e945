#pragma once
#include "presets/PresetMemory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qor {

// The three preset file formats, numbered as the file dialogs' filters.
enum class PresetFileKind { AllPresets = 1, CardPresets = 2, SinglePreset = 3 };

constexpr int AllPresetsFileSize = AreaHeader::Size + InternalAreaBytes;                  // 12816
constexpr int CardPresetsFileSize = AreaHeader::Size + HolderNameBytes + CardAreaBytes;   // 816
constexpr int SinglePresetFileSize = PresetRecord::Size;                                   // 128

// Filter text of the open and save dialogs, in filter order.
extern const char* const PresetFileFilter;

// The same filters as Qt file dialogs take them ("QOR-digital Preset File (*.qor)", ...), in filter order.
QStringList presetFileDialogFilters();

int presetFileSize(PresetFileKind kind);
// Kind by the name's extension (.qor, .qsm, .qsp, any case); false for others.
bool presetFileKindFromName(const QString& path, PresetFileKind& kind);

// File contents of the current image (checksums as they stand; callers update them first).
QByteArray encodeAllPresets(const PresetMemory& m);
QByteArray encodeCardPresets(const PresetMemory& m);
QByteArray encodeSinglePreset(const PresetRecord& r);


// The one rule by which a preset file is taken at all, by a load, a restore or a
// comparison: at least as long as its format (bytes past that are not read) and, for
// the formats with a header, the header's magic. False with "Invalid Preset Data File.".
bool acceptPresetFileData(const QByteArray& data, PresetFileKind kind, QString* error = nullptr);

// Reads a whole file, refusing anything larger than maxBytes + 1 (enough to see it is too long).
bool readFileLimited(const QString& path, qint64 maxBytes, QByteArray& data);

} // namespace qor
