// Private profile (ini) file with the semantics skins and password stores were
// written for on Windows: case-insensitive sections and keys, the caller's
// default for anything missing, values up to 2047 characters, CRLF or LF line
// ends, ';' comment lines. Writing one key rewrites only that line and keeps
// every other byte of the file.
//
// QSettings does not fit: it splits values at commas, is case-sensitive on
// Linux and rewrites the whole file.
#pragma once

#include <QByteArray>
#include <QString>

namespace qor {

class ProfileFile {
public:
    // Longest value a read returns; longer values are cut to this length.
    static constexpr int MaxValueLength = 2047;

    // The path is turned into a full path once, here, so that a later change
    // of the working directory (file dialogs) cannot redirect reads and writes.
    // The file is read at once; a missing or unreadable file reads as empty.
    // With a size limit (bytes, 0 for none), a larger file is not read: it
    // reads as empty, tooLarge() says so and writes to it fail. Every read
    // scans the file, so a huge file would make a window start for seconds.
    explicit ProfileFile(const QString& path, qint64 sizeLimit = 0);

    const QString& path() const { return path_; }
    bool exists() const { return exists_; }
    bool tooLarge() const { return tooLarge_; }

    // Re-reads the file from disk (a ProfileFile reads the file when it is
    // built; open a new one, or reload, to see changes made since).
    void reload();

    // The value of section/key, surrounding blanks and one pair of matching
    // quotes removed; def when the file, the section or the key is missing.
    // An empty value ("key=") is an empty string, not the default.
    QString readString(const QString& section, const QString& key, const QString& def) const;

    // Decimal, or hexadecimal after "0x" or "$", with an optional sign; a
    // value that is not wholly such an integer (or does not fit) gives def.
    int readInt(const QString& section, const QString& key, int def) const;

    // Writes key=value into section, creating the section or the key when
    // missing; all other lines stay byte for byte. The file is replaced via a
    // temporary file and a rename, so a failed write leaves the old file.
    // Returns false (and changes nothing) when the file cannot be written or
    // when a name or value holds a line break (it would corrupt the file), a
    // section name holds ']' or a key '=' or is empty.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInt(const QString& section, const QString& key, int value);

    // The last write's failure text, empty after a success.
    const QString& errorString() const { return error_; }

    // Integer parsing used by readInt, for callers that read strings first.
    static bool parseInt(const QString& text, int* out);

private:
    QString path_;
    QByteArray data_;
    qint64 sizeLimit_ = 0;
    bool exists_ = false;
    bool tooLarge_ = false;
    QString error_;
};

} // namespace qor
