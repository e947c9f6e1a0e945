// Preset files as readable JSON documents, in the editors' units, and back:
//   {"format": "qor-presets", "version": 1, "kind": "qor", "date": "2026-12-13",
//    "presets": [{"number": 1, "name": "News", "chain": ["input", ...],
//                 "modules": {"compressor": {"on": true, "ratio": {"raw": 30, "text": "4.0 : 1"}, ...}},
//                 "input": {...}, ...}]}
// Everything a file holds besides the checksums is in the document (bits no knob owns
// as "other_bits"), so a document made from a file gives that file back byte for byte.
#pragma once

#include "presets/PresetFiles.h"

#include <QByteArray>
#include <QString>

namespace qor::modules {

// The document of an accepted file of `kind` (cut to its size). Keys sorted, numbers as
// integers, hex words as "0x0000F600": the same file always gives the same text.
QByteArray exportPresetDocument(const QByteArray& file, PresetFileKind kind);

// The file a document describes. The document's kind must be `kind`. Every record must
// pass validation unchanged; checksums are computed as a save computes them. False with
// one message naming the place ("preset 12, compressor, ratio: ...") when the document
// is not sound; `file` is then untouched.
bool importPresetDocument(const QByteArray& json, PresetFileKind kind, QByteArray& file, QString& error);

} // namespace qor::modules
