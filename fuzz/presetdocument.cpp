// Arbitrary bytes as a preset document for each file kind: no crash, and whatever the
// import writes is a sound file (its size, header, checksums and every record valid)
// whose own document gives it back unchanged.
#include "modules/PresetDocument.h"
#include "modules/PresetFileView.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (auto kind : {qor::PresetFileKind::AllPresets, qor::PresetFileKind::CardPresets,
                      qor::PresetFileKind::SinglePreset}) {
        QByteArray file;
        QString error;
        if (!qor::modules::importPresetDocument(json, kind, file, error)) {
            if (error.isEmpty() || !file.isEmpty()) std::abort();
            continue;
        }
        if (file.size() != qor::presetFileSize(kind) || !qor::acceptPresetFileData(file, kind) ||
            !qor::modules::presetFileFindings(file, kind).isEmpty())
            std::abort();
        QByteArray again;
        if (!qor::modules::importPresetDocument(qor::modules::exportPresetDocument(file, kind), kind, again, error) ||
            again != file)
            std::abort();
    }
    return 0;
}
