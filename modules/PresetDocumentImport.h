// A document read back into the file it describes: the document's head and its list of
// presets (PresetDocumentImport.cpp), each preset into its record (PresetDocumentImportRecord.cpp).
#pragma once

#include "modules/PresetDocumentChecks.h"
#include "modules/PresetDocumentFormat.h"
#include "modules/PresetText.h"

#include <QJsonArray>

namespace qor::modules::document {

class Importer : public JsonChecks {
public:
    QStringList notes;
    int version = Version;
    // The file a partial document is merged into; nullptr: the document is the whole file.
    const QByteArray* base = nullptr;
    bool merging = false;

    bool knob(const Knob& k, const QJsonValue& v, const QString& place, uint32_t& word);
    bool module(const Module& m, const QJsonValue& v, const QString& place, uint32_t& word);
    // What is wrong with a chain given by module names, naming the modules; empty when
    // the names are not the cause (ids given as numbers).
    static QString chainFault(const QJsonArray& chain);
    bool preset(const QJsonObject& o, const QString& place, PresetFileKind kind, PresetRecord& r, PresetRecord* spare);
    bool date(const QJsonObject& root, AreaHeader& h);
    bool document(const QByteArray& json, PresetFileKind kind, QByteArray& file);
};

} // namespace qor::modules::document
