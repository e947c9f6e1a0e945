// Token tables a service takes or refuses at start, and the entry a presented token finds.
#include "control/TokenTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qor::control;

namespace {

// Three distinct 32-character tokens shared by the rows. TokenUsedTwice reuses kLobby on purpose
// so that two lines carry the same token.
const QByteArray kAlice = "6b1f0c2d9e8a7b6c5d4e3f2a1b0c9d8e";
const QByteArray kStudio = "91aa3e4f5a6b7c8d9e0f1a2b3c4d5e6f";
const QByteArray kLobby = "0c7d52e1f0a9b8c7d6e5f4a3b2c1d0e9";

// Like a token-file row, except that a taken table is checked as a whole through `entries`, the
// `describe` form of its parsed names and roles.
struct TableCase {
    const char* name;
    QByteArray contents;
    mode_t mode;
    const char* refusal;  // nullptr: taken
    QString entries;      // taken: "name:role ..." in file order
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// Flattens a table into "name:role" words joined by single spaces, in the order of `table.tokens`.
// One string comparison then checks names, roles and file order together. An empty table gives an
// empty string.
QString describe(const TokenTable& table)
{
    QStringList out;
    for (const NamedToken& t : table.tokens) out << t.name + ':' + roleName(t.role);
    return out.join(' ');
}

// Writes `contents` to "tokens" inside `dir` and sets `mode`. If the open fails it returns an
// empty path, which the caller passes unchanged to `readTokenTable`.
QString writeTable(const QTemporaryDir& dir, const QByteArray& contents, mode_t mode)
{
    const QString path = dir.filePath("tokens");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(contents);
    // Closing first puts the bytes on disk before the mode changes and the table is read.
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

class TokenTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(TokenTables, AreTakenOrRefusedWithTheLineAndAReason)
{
    const TableCase c = GetParam();
    QTemporaryDir dir;
    const QString path = writeTable(dir, c.contents, c.mode);
    const TokenTable table = readTokenTable(path);
    if (!c.refusal) {
        EXPECT_TRUE(table.error.isEmpty()) << table.error.toStdString();
        EXPECT_EQ(describe(table), c.entries);
        return;
    }
    EXPECT_TRUE(table.tokens.empty()) << describe(table).toStdString();
    // "%1" in a row stands for the file's path.
    EXPECT_TRUE(table.error.contains(QString::fromUtf8(c.refusal).replace("%1", path))) << table.error.toStdString();
    // Every refusal names the file, whether or not the row's fragment carries "%1".
    EXPECT_TRUE(table.error.contains(path)) << table.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, TokenTables, ::testing::Values(
    TableCase{"ThreeRolesWithCommentsAndBlankLines",
              "# name      role      token\n\ndesk-alice  engineer  " + kAlice + "\r\n"
              "  studio-pc\toperator " + kStudio + "   # the studio's PC\n\n"
              "lobby viewer " + kLobby,
              0600, nullptr, "desk-alice:engineer studio-pc:operator lobby:viewer"},
    TableCase{"GroupReadableLikeATokenFile", "lobby viewer " + kLobby + "\n", 0640, nullptr, "lobby:viewer"},
    TableCase{"BareTokenIsTheOperators", kAlice + "\n", 0600, nullptr, "token:operator"},
    TableCase{"BareTokenUnderAComment", "# made on the 14th\n" + kAlice + "\n", 0600, nullptr, "token:operator"},
    TableCase{"BareShortToken", "0123456789abcde\n", 0600, "line 1 of the token file", ""},
    TableCase{"UnknownRole", "lobby viewer " + kLobby + "\nboss admin " + kAlice + "\n", 0600,
              "line 2 of the token file %1: the role \"admin\" is none of viewer, operator, engineer", ""},
    TableCase{"NameUsedTwice", "lobby viewer " + kLobby + "\nlobby operator " + kAlice + "\n", 0600,
              "line 2 of the token file %1: the name lobby is used twice", ""},
    TableCase{"TokenUsedTwice", "lobby viewer " + kLobby + "\n# x\nboss engineer " + kLobby + "\n", 0600,
              "line 3 of the token file %1: the token of boss is used before", ""},
    TableCase{"ShortToken", "lobby viewer 0123456789abcde\n", 0600,
              "the token of lobby is shorter than 16 characters; make one with: (umask 077; openssl rand -hex 16 >", ""},
    TableCase{"RepeatedCharacterToken", "lobby viewer aaaaaaaaaaaaaaaaaaaa\n", 0600, "the token of lobby is one character repeated", ""},
    TableCase{"TokenTooLongForAnAuthLine", "lobby viewer " + QByteArray(130, 'a') + "b\n", 0600, "longer than 123 characters", ""},
    TableCase{"NameNotOfTheForm", "desk/alice engineer " + kAlice + "\n", 0600, "the name \"desk/alice\" is not 1 to 32", ""},
    TableCase{"TwoWords", "lobby " + kLobby + "\nboss engineer " + kAlice + "\n", 0600,
              "line 1 of the token file %1: expected a name, a role and a token", ""},
    TableCase{"LineTooLong", "lobby viewer " + kLobby + "\n" + QByteArray(300, 'x') + "\n", 0600,
              "line 2 of the token file %1: longer than 256 characters", ""},
    TableCase{"OnlyComments", "# nobody yet\n\n", 0600, "holds no token; make one with", ""},
    TableCase{"ReadableByEveryone", "lobby viewer " + kLobby + "\n", 0644, "can be read by other users (mode 0644): chmod 600", ""},
    TableCase{"WritableByTheGroup", "lobby viewer " + kLobby + "\n", 0660, "can be changed by other users", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TokenTables, ATokenFindsItsOwnEntryOnly)
{
    QTemporaryDir dir;
    const TokenTable table = readTokenTable(writeTable(
        dir, "desk-alice engineer " + kAlice + "\nstudio-pc operator " + kStudio + "\nlobby viewer " + kLobby + "\n", 0600));
    // Asserted so that the later dereferences of `find`'s result run only against the full
    // three-entry table.
    ASSERT_EQ(table.tokens.size(), 3u) << table.error.toStdString();
    ASSERT_NE(table.find(kStudio), nullptr);
    EXPECT_EQ(table.find(kStudio)->name, "studio-pc");
    EXPECT_EQ(table.find(kStudio)->role, Role::Operator);
    EXPECT_EQ(table.find(kLobby)->name, "lobby");
    // `find` matches the whole token exactly. Empty, one character short, one character long,
    // upper-cased and unrelated inputs all give nullptr.
    for (const QByteArray& wrong : {QByteArray(), kStudio.left(31), kStudio + "0", kStudio.toUpper(), QByteArray("x")})
        EXPECT_EQ(table.find(wrong), nullptr) << wrong.constData();
}

} // namespace
