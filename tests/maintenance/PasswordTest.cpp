/*
 * Tests the password store and its codec against a TLQ.ini in a temporary folder.
 * `PasswordStore::change` writes the encoded value under `SW=` in a `[Basics]` section, `accepts`
 * compares typed text with it, and `storedValue` exposes the encoded string. That string is a
 * two-digit hexadecimal length followed by 18 hexadecimal pairs, each password character XORed
 * with 0x55 and the unused pairs filled from a generator. A table of cases checks which typed
 * texts are accepted for each stored password, and the remaining tests cover the stored format,
 * the filler, the preservation of the rest of the file, file permissions, the default path and the
 * fallback to the built-in default. `encodePassword`, `passwordAccepted`, `isValidStoredPassword`
 * and `decodeStoredPassword` are also called directly.
 */
#include "config/maintenance/PasswordCodec.h"
#include "config/maintenance/PasswordStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

using namespace qor;

namespace {

// The text the store accepts when there is no file or the stored value is malformed.
constexpr char DefaultPassword[] = "QORdigital";

// Returns the permission bits of `path`, such as 0600, or -1 when `stat` fails.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class PasswordStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString iniPath() const { return dir.filePath("TLQ.ini"); }
    // Returns an empty array when the file cannot be opened, so a missing file and an empty one
    // read the same.
    QByteArray fileBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& bytes) const
    {
        QFile f(iniPath());
        // A failed `ASSERT` here leaves only this helper; the calling test continues.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// One table row: the typed texts in `accepted` must open the store, and those in `refused` must
// not. All texts are UTF-8 and are converted with `QString::fromUtf8`.
struct Case {
    const char* name;
    bool change;             // store `password` first (else no file at all)
    const char* password;
    std::vector<const char*> accepted;
    std::vector<const char*> refused;
};

// Accepted texts longer than the password show that the comparison is a prefix match. Refused
// texts such as "K7!" show that case matters, and "k7" that a typed text shorter than the stored
// password is refused.
const Case cases[] = {
    {"NoFileMeansDefault", false, "",
     {DefaultPassword, "QORdigital and more"},
     {"", "QORdigita", "qordigital", "xQORdigital"}},
    {"EmptyPasswordAcceptsEverything", true, "", {"", "x", "anything at all"}, {}},
    {"ThreeCharactersArePrefix", true, "k7!", {"k7!", "k7!extra"}, {"k7", "", "k7?", "K7!"}},
    {"EighteenCharacters", true, "abcdefghijklmnopqr", {"abcdefghijklmnopqr"}, {"abcdefghijklmnopq"}},
    // Only 18 characters fit; the rest is dropped instead of making the
    // password impossible to enter.
    {"LongerIsCutTo18", true, "abcdefghijklmnopqrSTUV", {"abcdefghijklmnopqr", "abcdefghijklmnopqrSTUV"},
     {"abcdefghijklmnopq"}},
    {"Latin1Characters", true, "\xc3\xa4\xc3\x9f", {"\xc3\xa4\xc3\x9f"}, {"a\xc3\x9f"}},
    // A character beyond Latin-1 is not the '?' it would become as a byte.
    {"QuestionMarkIsOnlyItself", true, "a?b", {"a?b"}, {"a\xe2\x82\xac" "b", "a\xe4\xb8\x80" "b"}},
};

class PasswordCases : public PasswordStoreTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PasswordCases, AcceptsAndRefuses)
{
    const Case& c = GetParam();
    PasswordStore store(iniPath());
    if (c.change) {
        ASSERT_TRUE(store.change(QString::fromUtf8(c.password)));
    }
    for (const char* typed : c.accepted)
        EXPECT_TRUE(store.accepts(QString::fromUtf8(typed))) << "typed \"" << typed << "\"";
    for (const char* typed : c.refused)
        EXPECT_FALSE(store.accepts(QString::fromUtf8(typed))) << "typed \"" << typed << "\"";
}

// The test names come from `Case::name`, so each name must be unique and a valid test identifier.
INSTANTIATE_TEST_SUITE_P(Table, PasswordCases, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasswordStoreTest, StoredFormIsLengthPairThen18Pairs)
{
    PasswordStore store(iniPath());
    ASSERT_TRUE(store.change("abc"));
    const QString v = store.storedValue();
    // 38 = 2 digits of length + 18 pairs × 2 digits. Here "03" is the length and 34, 37, 36 are
    // the three encoded characters.
    ASSERT_EQ(v.size(), 38);
    // 'a' ^ 0x55 = 0x34, 'b' ^ 0x55 = 0x37, 'c' ^ 0x55 = 0x36
    EXPECT_EQ(v.left(8), "03343736");
    EXPECT_TRUE(fileBytes().contains("[Basics]"));
    EXPECT_TRUE(fileBytes().contains("SW=" + v.toLatin1()));

    // An empty password is stored with the length "00".
    ASSERT_TRUE(store.change(""));
    EXPECT_TRUE(store.storedValue().startsWith("00"));
}

TEST_F(PasswordStoreTest, TwoChangesDifferInFillerOnly)
{
    PasswordStore store(iniPath());
    ASSERT_TRUE(store.change("pw1"));
    const QString first = store.storedValue();
    ASSERT_TRUE(store.change("pw1"));
    const QString second = store.storedValue();
    // The first 8 characters (the length and three encoded characters) are the same for both
    // changes; the filler after them differs.
    EXPECT_EQ(first.left(8), second.left(8));
    EXPECT_NE(first.mid(8), second.mid(8));
    for (const QString& stored : {first, second}) {
        EXPECT_TRUE(passwordAccepted(stored, "pw1"));
        EXPECT_TRUE(passwordAccepted(stored, "pw1 and more"));
        EXPECT_FALSE(passwordAccepted(stored, "pw"));
    }
}

TEST_F(PasswordStoreTest, FillerValuesStayBelow255)
{
    int next = 250;
    // An empty password makes all 18 pairs filler; the generator returns 250 up to 267, so the
    // values from 255 up must not be written as "FF".
    const QString v = encodePassword("", [&] { return next++; });   // 250..267
    for (int i = 0; i < MaxPasswordLength; ++i)
        EXPECT_NE(v.mid(2 + 2 * i, 2), "FF");
}

TEST_F(PasswordStoreTest, ChangeKeepsTheRestOfTheFile)
{
    // Lower-case "[basics]" and "sw" with CRLF line ends. The store reads "0142" from them: length
    // 1 and pair 0x42, and 0x42 ^ 0x55 = 0x17, so "\x17" is the password and "\x17xyz" matches it
    // as a prefix.
    writeFile("; my notes\r\n[Other]\r\nKey=1,2,3\r\n[basics]\r\nsw=0142\r\nKeep=yes\r\n");
    PasswordStore store(iniPath());
    EXPECT_TRUE(store.accepts("\x17xyz"));   // 0x42 ^ 0x55
    ASSERT_TRUE(store.change("new"));
    const QByteArray after = fileBytes();
    // The lines before the value are kept byte for byte, the line after it survives, and the old
    // value is gone.
    EXPECT_TRUE(after.startsWith("; my notes\r\n[Other]\r\nKey=1,2,3\r\n[basics]\r\n"));
    EXPECT_TRUE(after.contains("Keep=yes\r\n"));
    EXPECT_FALSE(after.contains("0142"));
    EXPECT_TRUE(store.accepts("new"));
}

TEST_F(PasswordStoreTest, NewFileIsPrivate)
{
    // The missing folders "cfg/sub" are created by the first change.
    const QString nested = dir.filePath("cfg/sub/TLQ.ini");
    PasswordStore store(nested);
    ASSERT_TRUE(store.change("x"));
    EXPECT_EQ(modeOf(nested), 0600);
    // A second change keeps it private.
    ASSERT_TRUE(store.change("y"));
    EXPECT_EQ(modeOf(nested), 0600);
}

TEST_F(PasswordStoreTest, PathFollowsXdgConfigHome)
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(PasswordStore::defaultPath(), dir.filePath("TLQ.ini"));
    // With the variable set but empty, the path falls back to ".config" in the home folder.
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_TRUE(PasswordStore::defaultPath().endsWith("/.config/TLQ.ini"));
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}

// A damaged stored value must neither lock the user out nor be read past its
// end: anything but a length 0..18 followed by that many upper-case
// hexadecimal pairs stands for the built-in default.
TEST_F(PasswordStoreTest, MalformedStoredValueFallsBackToDefault)
{
    // Each value breaks the rule in the comment above it in exactly one way.
    const char* bad[] = {
        "",                        // empty value
        "1",                       // half a length
        "13" "3436",               // length 19
        "FF",                      // length 255
        "0334",                    // length 3, one pair
        "03 34 37 36",             // blanks inside
        "0a343736",                // lower-case length
        "033437zz",                // not hexadecimal
        "G1",
    };
    // A fresh store for each value: the default must be accepted and an empty entry refused, so a
    // damaged value is not read as an empty password.
    for (const char* value : bad) {
        writeFile(QByteArray("[Basics]\nSW=") + value + "\n");
        PasswordStore store(iniPath());
        EXPECT_TRUE(store.accepts(DefaultPassword)) << "stored \"" << value << "\"";
        EXPECT_FALSE(store.accepts("")) << "stored \"" << value << "\"";
    }
    // The filler is never looked at: a well-formed prefix is enough.
    writeFile("[Basics]\nSW=02343Czz\n");
    EXPECT_TRUE(PasswordStore(iniPath()).accepts("ai"));
}

TEST(PasswordCodec, DefaultStoredValueIsWellFormed)
{
    // The built-in stored value must pass the same validity check as a file value, have the full
    // stored length, and decode to `DefaultPassword`.
    EXPECT_TRUE(isValidStoredPassword(DefaultStoredPassword));
    EXPECT_EQ(QByteArray(DefaultStoredPassword).size(), StoredPasswordLength);
    EXPECT_EQ(decodeStoredPassword(DefaultStoredPassword), QByteArray(DefaultPassword));
}

} // namespace
