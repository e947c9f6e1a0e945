#include "modules/PresetDocumentVersion1.h"

#include <cstring>

namespace qor::modules::document {

namespace {

// Keys of the first document version that now name other knobs (the window's captions
// were the names people saw): old key -> knob key, per module.
struct RenamedKey {
    const char* module;
    const char* oldKey;
    const char* key;
};
constexpr RenamedKey Version1Keys[] = {
    {"reverb", "mix", "decay"},       {"reverb", "size", "damping"},        {"reverb", "damping", "level"},
    {"reverb", "predelay", "tone"},   {"de_esser", "frequency", "threshold"}, {"de_esser", "threshold", "frequency"},
    {"expander", "gain", "range"},
};

} // namespace

const char* version1RenamedKey(const Module& m, const QString& oldKey)
{
    for (const RenamedKey& r : Version1Keys)
        if (oldKey == QLatin1String(r.oldKey) && std::strcmp(r.module, m.key()) == 0)
            return r.key;
    return nullptr;
}

QJsonObject version1CurrentKeys(const Module& m, const QJsonObject& o)
{
    QJsonObject out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        QString key = it.key();
        if (const char* now = version1RenamedKey(m, key))
            key = QLatin1String(now);
        out.insert(key, it.value());
    }
    return out;
}

} // namespace qor::modules::document
