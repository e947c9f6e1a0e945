// Arbitrary bytes as a profile (ini) file: reads must not crash or run past the
// file, and a key written into it reads back while the file stays readable.
#include "support/ProfileFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = new QTemporaryDir;
    if (!dir->isValid()) std::abort();
    const QString path = dir->filePath("qor.ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        if (f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) std::abort();
    }
    qor::ProfileFile profile(path);
    // Names from the skin and the password store, in other letter cases too.
    static const char* const names[][2] = {
        {"TLQForm", "pot_move_velocity"}, {"tlqform", "BMP_UNSELECT"}, {"Basics", "SW"},
        {"Warnings", "AGC"}, {"", ""}, {"[", "="}};
    for (const auto& n : names) {
        const QString value = profile.readString(n[0], n[1], "default");
        if (value.size() > qor::ProfileFile::MaxValueLength) std::abort();
        (void)profile.readInt(n[0], n[1], -1);
    }
    int parsed = 0;
    (void)qor::ProfileFile::parseInt(QString::fromLatin1(reinterpret_cast<const char*>(data),
                                                         qsizetype(size < 64 ? size : 64)),
                                     &parsed);

    if (!profile.writeString("Warnings", "FuzzCheck", "7")) std::abort();
    qor::ProfileFile again(path);
    if (again.readInt("warnings", "fuzzcheck", -1) != 7) std::abort();
    return 0;
}
