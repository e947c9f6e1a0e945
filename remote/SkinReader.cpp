/*
 * Every typed reader goes through read(), which records the section/key pair before looking it up,
 * so asked() lists keys even when the file lacks them. The typed readers then parse the returned
 * string, each with its own fallback.
 */
#include "remote/SkinReader.h"

namespace qor {

QString SkinReader::read(const QString& section, const QString& key, const QString& def)
{
    asked_.emplace_back(section, key);
    return ini_.readString(section, key, def);
}

QString SkinReader::string(const QString& section, const QString& key, const QString& def)
{
    return read(section, key, def);
}

int SkinReader::integer(const QString& section, const QString& key, int def)
{
    int v = 0;
    // Reads with an empty default, so a missing or unparsable value gives def.
    return ProfileFile::parseInt(read(section, key, QString()), &v) ? v : def;
}

int SkinReader::scannedInt(const QString& section, const QString& key, const QString& def)
{
    // The default text is scanned first; that number is used when the value has no leading
    // integer.
    return scanInt(read(section, key, def), scanInt(def, 0));
}

float SkinReader::real(const QString& section, const QString& key, const QString& def)
{
    return scanFloat(read(section, key, def), scanFloat(def, 0.0f));
}

SkinRect SkinReader::rect(const QString& section, const QString& key, const QString& def)
{
    const SkinRect r = SkinRect::parse(read(section, key, def), def);
    // Cut only after cutRectsTo() has given a valid size; before that rectangles come back as
    // written.
    return window_.isValid() ? r.cutTo(window_) : r;
}

SkinPoint SkinReader::point(const QString& section, const QString& key, const QString& def)
{
    return SkinPoint::parse(read(section, key, def), def);
}

} // namespace qor
