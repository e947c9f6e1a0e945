// Token files a service must refuse at start, each with a message that says what to do.
#include "control/TokenFile.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qor::control;

namespace {

// One row: the bytes written to the file, the mode set on it, and either a fragment of the
// expected refusal message or, when `refusal` is null, the exact token the reader must return.
struct TokenCase {
    const char* name;
    QByteArray contents;
    mode_t mode;
    const char* refusal;  // nullptr: taken
    QByteArray token;
};

// Lets GoogleTest name a failing row by its `name` rather than dumping its bytes.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class TokenFiles : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenFiles, AreTakenOrRefusedWithAReason)
{
    const TokenCase c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("token");
    {
        // The inner scope closes the QFile, so the contents are written out before the mode is
        // changed and the file is read.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.contents);
    }
    // The mode is set after writing, so the row's mode does not depend on the umask. A failed
    // chmod stops the row before `readTokenFile` runs.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
    const TokenFile read = readTokenFile(path);
    if (!c.refusal) {
        EXPECT_EQ(read.token, c.token) << read.error.toStdString();
        EXPECT_TRUE(read.error.isEmpty());
        return;
    }
    // A refused file yields no token at all. The message must carry the row's fragment and also
    // name the file's path, so the reader knows which file to fix.
    EXPECT_TRUE(read.token.isEmpty());
    EXPECT_TRUE(read.error.contains(c.refusal)) << read.error.toStdString();
    EXPECT_TRUE(read.error.contains(path)) << read.error.toStdString();
}

const QByteArray kGood = "3f9c2a7d41e08b6c5a1f9e2d7c4b8a60";

// The rows trace the limits. 122 'a' plus 'b' is 123 characters and is taken, while 124 plus 'b'
// is 125 and refused. Fifteen characters is short. Group-readable 0640 is taken, but
// group-writable 0660 is refused. A second line after CRLF is not part of the token.
INSTANTIATE_TEST_SUITE_P(Files, TokenFiles, ::testing::Values(
    TokenCase{"Good", kGood + "\n", 0600, nullptr, kGood},
    TokenCase{"GoodGroupReadable", kGood + "\r\nsecond line\n", 0640, nullptr, kGood},
    TokenCase{"LongestThatFitsAnAuthLine", QByteArray(122, 'a') + "b", 0600, nullptr, QByteArray(122, 'a') + "b"},
    TokenCase{"ReadableByEveryone", kGood, 0644, "can be read by other users (mode 0644): chmod 600", {}},
    TokenCase{"WritableByEveryone", kGood, 0666, "can be changed by other users (mode 0666)", {}},
    TokenCase{"WritableByTheGroup", kGood, 0660, "can be changed by other users", {}},
    TokenCase{"Short", "0123456789abcde\n", 0600, "shorter than 16 characters; make one with: (umask 077; openssl rand -hex 16 >", {}},
    TokenCase{"SixteenOfOneCharacter", "aaaaaaaaaaaaaaaa\n", 0600, "one character repeated; make one with", {}},
    TokenCase{"TooLongForAnAuthLine", QByteArray(124, 'a') + "b\n", 0600, "longer than 123 characters", {}},
    TokenCase{"Spaces", "0123456789 abcdef0123\n", 0600, "printable ASCII only, no spaces", {}},
    TokenCase{"Empty", "", 0600, "shorter than 16 characters", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TokenFiles, AMissingFileIsNamed)
{
    // An unreadable path gives an empty token and an error that begins with a fixed phrase
    // followed by the path.
    const TokenFile read = readTokenFile("/nonexistent/qor-token");
    EXPECT_TRUE(read.token.isEmpty());
    EXPECT_TRUE(read.error.startsWith("cannot read the token file /nonexistent/qor-token")) << read.error.toStdString();
}

} // namespace
