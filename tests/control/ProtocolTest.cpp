// The control line protocol: what each line asks for, and what is refused.
#include "control/ControlProtocol.h"

#include <gtest/gtest.h>

using namespace qor::control;

namespace {

// preset is the expected zero-based index and is checked only for Recall cases.
struct LineCase {
    const char* line;
    Request::Kind kind;
    int preset;
    const char* tokenOrError;  // Auth: the token; Invalid: a part of the reason
};
// Lets a failing parameter be reported by its request line.
void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ControlLine : public ::testing::TestWithParam<LineCase> {};

// Checks the kind, then only the field that this kind fills.
TEST_P(ControlLine, Parses)
{
    const LineCase& c = GetParam();
    const Request r = parseRequest(QByteArrayView(c.line));
    EXPECT_EQ(r.kind, c.kind) << r.error.toStdString();
    if (c.kind == Request::Recall) {
        EXPECT_EQ(r.preset, c.preset);
    } else if (c.kind == Request::Auth) {
        EXPECT_EQ(r.token, QByteArray(c.tokenOrError));
    } else if (c.kind == Request::Invalid) {
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.tokenOrError))) << r.error.toStdString();
    }
}

// Numbers 1 to 100 map to index number minus one, so 12 gives 11 and 100 gives 99. Letters map on
// from 100 in either case: A gives 100 and c gives 102. D is refused, as are 0, 101, negatives and
// hex. Words are not case-sensitive, and a trailing \r and surrounding spaces are dropped. AUTH
// keeps the rest of the line, inner spaces included. Tabs, control bytes and UTF-8 are refused as
// not printable ASCII.
const LineCase lines[] = {
    {"RECALL 12", Request::Recall, 11, ""},
    {"recall 1", Request::Recall, 0, ""},
    {"Recall 100\r", Request::Recall, 99, ""},
    {"RECALL A", Request::Recall, 100, ""},
    {"RECALL c", Request::Recall, 102, ""},
    {"  RECALL   7  ", Request::Recall, 6, ""},
    {"STATUS", Request::Status, -1, ""},
    {"status\r", Request::Status, -1, ""},
    {"AUTH s3cret token", Request::Auth, -1, "s3cret token"},
    {"WATCH", Request::Watch, -1, ""},
    {"presets", Request::Presets, -1, ""},
    {"Chain\r", Request::Chain, -1, ""},
    {"BACKUP", Request::Backup, -1, ""},
    {"WATCH now", Request::Invalid, -1, "WATCH takes nothing"},
    {"BACKUP 12", Request::Invalid, -1, "BACKUP takes nothing"},
    {"RECALL", Request::Invalid, -1, "RECALL needs one preset"},
    {"RECALL 0", Request::Invalid, -1, "RECALL needs one preset"},
    {"RECALL 101", Request::Invalid, -1, "RECALL needs one preset"},
    {"RECALL D", Request::Invalid, -1, "RECALL needs one preset"},
    {"RECALL 1 2", Request::Invalid, -1, "RECALL needs one preset"},
    {"RECALL -3", Request::Invalid, -1, "RECALL needs one preset"},
    {"RECALL 0x0C", Request::Invalid, -1, "RECALL needs one preset"},
    {"STATUS now", Request::Invalid, -1, "STATUS takes nothing"},
    {"AUTH", Request::Invalid, -1, "AUTH needs the token"},
    {"", Request::Invalid, -1, "empty request"},
    {"   ", Request::Invalid, -1, "empty request"},
    {"SAVE 12", Request::Invalid, -1, "unknown request"},
    {"RECALL\t12", Request::Invalid, -1, "printable ASCII"},
    {"RECALL 12\x01", Request::Invalid, -1, "printable ASCII"},
    {"RECALL \xC3\xA9", Request::Invalid, -1, "printable ASCII"},
};
INSTANTIATE_TEST_SUITE_P(Lines, ControlLine, ::testing::ValuesIn(lines));

// A service's TCP lines may name the unit first; the lines without a name read as before.
TEST(ControlLine, NamedRequestsOfAService)
{
    // unit is expected empty when no unit is named and when the line is refused.
    struct Case {
        const char* line;
        Request::Kind kind;
        const char* unit;
        int preset;
        const char* error;
    } cases[] = {
        {"RECALL studio2 12", Request::Recall, "studio2", 11, ""},
        {"recall Studio.B-1_x a", Request::Recall, "Studio.B-1_x", 100, ""},
        {"RECALL 12", Request::Recall, "", 11, ""},
        {"STATUS studio2", Request::Status, "studio2", -1, ""},
        {"STATUS", Request::Status, "", -1, ""},
        {"RECALL studio2", Request::Invalid, "", -1, "RECALL needs one preset"},
        {"RECALL studio2 101", Request::Invalid, "", -1, "RECALL needs one preset"},
        {"RECALL a b c", Request::Invalid, "", -1, "RECALL needs one preset"},
        {"RECALL stu/dio 12", Request::Invalid, "", -1, "is no unit name"},
        {"RECALL abcdefghijklmnopqrstuvwxyz0123456 1", Request::Invalid, "", -1, "is no unit name"},
        {"STATUS studio2 now", Request::Invalid, "", -1, "STATUS takes nothing after it but a unit's name"},
    };
    // A name may hold letters, digits, '.', '-' and '_'. A '/' is refused, and so is the
    // 33-character name. With names allowed, "RECALL studio2" is read as a unit without a preset.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The second argument allows a unit name before the preset or after STATUS.
        const Request r = parseRequest(QByteArrayView(c.line), true);
        EXPECT_EQ(r.kind, c.kind) << r.error.toStdString();
        EXPECT_EQ(r.unit, QString::fromLatin1(c.unit));
        EXPECT_EQ(r.preset, c.preset);
        // An empty expected error is contained in any string, so this check passes for the
        // accepted lines.
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.error))) << r.error.toStdString();
    }
    // Without names (the local socket, the panel) a second word is still refused.
    EXPECT_EQ(parseRequest("RECALL studio2 12").kind, Request::Invalid);
}

TEST(ControlLine, OverlongLinesAreRefusedWhateverTheyHold)
{
    // MaxLineBytes spaces would be empty once trimmed, but the line is still refused for its
    // length.
    EXPECT_EQ(parseRequest(QByteArray(MaxLineBytes, ' ')).kind, Request::Invalid);  // empty, but in length
    // A valid request padded past MaxLineBytes reports "line too long", so length is judged before
    // the content.
    const Request r = parseRequest("RECALL 12" + QByteArray(MaxLineBytes, ' '));
    EXPECT_EQ(r.kind, Request::Invalid);
    EXPECT_TRUE(r.error.contains("line too long"));
}

TEST(ControlAnswer, IsAlwaysOneLine)
{
    EXPECT_EQ(okAnswer("12 News"), "OK 12 News\n");
    EXPECT_EQ(okAnswer(), "OK\n");
    // Newline and CR become spaces and other control bytes are escaped as \xNN: "two\nlines\r\x01"
    // gives "two lines \x01".
    EXPECT_EQ(errAnswer("two\nlines\r\x01"), "ERR two lines \\x01\n");
    // A preset name's escape sequences (ESC, C1 CSI and NEL, DEL) reach no terminal or log.
    EXPECT_EQ(okAnswer(QString::fromUtf8("2 \x1b[31mRD\xc2\x9b" "2J\xc2\x85" "x\x7f")), "OK 2 \\x1b[31mRD\\x9b2J\\x85x\\x7f\n");
    // recallLine reverses the parser's mapping: index 11 gives "12" and index 101 gives "B".
    EXPECT_EQ(recallLine(11), "RECALL 12\n");
    EXPECT_EQ(recallLine(101), "RECALL B\n");
}

TEST(ControlToken, ComparesWholeContents)
{
    // Tokens match only with equal length and equal bytes, so neither a prefix nor an extension
    // passes.
    EXPECT_TRUE(sameToken("abc", "abc"));
    EXPECT_FALSE(sameToken("abc", "abd"));
    EXPECT_FALSE(sameToken("abc", "abcd"));
    EXPECT_FALSE(sameToken("abcd", "abc"));
    EXPECT_FALSE(sameToken("", ""));  // no token never authorises
}

} // namespace
