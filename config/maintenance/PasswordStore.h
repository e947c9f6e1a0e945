// Where the access password lives: "TLQ.ini", section "Basics", key "SW", in
// the per-user configuration directory ($XDG_CONFIG_HOME, else ~/.config).
#pragma once

#include <QString>

namespace qor {

class PasswordStore {
public:
    static constexpr const char* FileName = "TLQ.ini";
    static constexpr const char* Section = "Basics";
    static constexpr const char* Key = "SW";
    // Only this many characters of the stored value are looked at.
    static constexpr int MaxReadLength = 39;

    // Uses the per-user file; a test passes its own path.
    PasswordStore();
    explicit PasswordStore(const QString& iniPath);

    static QString defaultPath();
    const QString& path() const { return path_; }

    // The stored value, or the built-in default when the file or key is missing.
    QString storedValue() const;
    bool accepts(const QString& typed) const;

    // Stores a new password (cut to 18 characters); keeps every other line of
    // the file. A new file is readable by its owner only.
    bool change(const QString& password);

private:
    QString path_;
};

} // namespace qor
