// Preset files as JSON documents for people, in the editors' units, and back:
//   {"format": "qor-presets", "kind": "qor", "version": 2, "date": "2026-12-13",
//    "presets": [{"number": 1, "name": "News", "chain": ["input", ...],
//                 "modules": {"input": {...}, "compressor": {"on": true, "ratio": "4.0 : 1", ...}, ...}}]}
// Keys in reading order: each preset's number and name first, its modules in the order
// of its chain, each module's knobs in its editor's order. Everything a file holds
// besides the checksums is in the document (bits no knob owns as "other_bits"), so a
// document made from a file gives that file back byte for byte.
// Written in PresetDocumentExport.cpp, read back in PresetDocumentImport*.cpp.
#pragma once

#include "presets/PresetFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qor::modules {

// The document of an accepted file of `kind` (cut to its size). A knob is its text as
// the editor shows it without padding ("ratio": "4.0 : 1"), with "raw" beside it only
// where the text would give another word back. The same file always gives the same text.
QByteArray exportPresetDocument(const QByteArray& file, PresetFileKind kind);

// The file a document describes. The document's kind must be `kind`; documents of
// version 1 (sorted keys, the earlier knob names) are read too. Every record must pass
// validation unchanged; checksums are computed as a save computes them. False with one
// message naming the place ("preset 12, compressor, ratio: ...") when the document is not
// sound; `file` is then untouched. `notes` gets what was decided for the reader (a text
// taken over a raw value that disagrees with it).
bool importPresetDocument(const QByteArray& json, PresetFileKind kind, QByteArray& file, QString& error,
                          QStringList* notes = nullptr);

// As import, for a document that may give only some presets (by number): they replace
// those of `base`, a sound file of `kind`; all else `base` holds stays.
bool mergePresetDocument(const QByteArray& json, PresetFileKind kind, const QByteArray& base, QByteArray& file,
                         QString& error, QStringList* notes = nullptr);

} // namespace qor::modules
