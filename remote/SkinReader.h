// Reads typed skin values from a profile file and remembers every
// section/key it was asked for, so a skin can be checked for completeness.
#pragma once

#include "support/ProfileFile.h"
#include "remote/SkinValues.h"

#include <QSize>
#include <QString>

#include <utility>
#include <vector>

namespace qor {

// Largest skin file a window reads (pass it to the ProfileFile): a skin is a
// few kilobytes, and every value read scans the whole file.
inline constexpr qint64 MaxSkinFileSize = qint64(1) << 20;

class SkinReader {
public:
    explicit SkinReader(const ProfileFile& ini) : ini_(ini) {}

    QString string(const QString& section, const QString& key, const QString& def);
    int integer(const QString& section, const QString& key, int def);      // decimal, 0x or $
    int scannedInt(const QString& section, const QString& key, const QString& def);  // "%d" of a string
    float real(const QString& section, const QString& key, const QString& def);      // "%f" of a string
    SkinRect rect(const QString& section, const QString& key, const QString& def);
    SkinPoint point(const QString& section, const QString& key, const QString& def);

    // Once the window's size is known, every rectangle read after is cut to it.
    void cutRectsTo(QSize window) { window_ = window; }

    // Every section/key read so far, in reading order.
    const std::vector<std::pair<QString, QString>>& asked() const { return asked_; }
    const ProfileFile& file() const { return ini_; }

private:
    QString read(const QString& section, const QString& key, const QString& def);

    const ProfileFile& ini_;
    std::vector<std::pair<QString, QString>> asked_;
    QSize window_;  // invalid: rectangles as written
};

} // namespace qor
