/*
 * Checks, over a table of inputs, that visibleText writes each control character (C0, C1 and DEL)
 * as \x followed by two lower-case hex digits, while letters and the backslash pass through. With
 * the line-break flag set, newline and tab stay as they are but a carriage return is still
 * escaped.
 */
#include "support/VisibleText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* utf8;
    bool keepLineBreaks;
    const char* shown;
};

class VisibleText : public ::testing::TestWithParam<Case> {};

TEST_P(VisibleText, EscapesControlCharacters)
{
    const Case c = GetParam();
    EXPECT_EQ(qor::visibleText(QString::fromUtf8(c.utf8), c.keepLineBreaks).toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, VisibleText, ::testing::Values(
    Case{"12 News", false, "12 News"},
    Case{"Tr\xc3\xa4nen \\ ok", false, "Tr\xc3\xa4nen \\ ok"},          // letters and backslash stay
    Case{"\x1b]0;owned\x07\x1b[2J", false, "\\x1b]0;owned\\x07\\x1b[2J"},  // title and clear screen
    Case{"a\xc2\x9b" "6n\xc2\x85" "b\x7f", false, "a\\x9b6n\\x85b\\x7f"},  // C1 CSI, NEL, DEL
    Case{"two\nlines\tand\r", false, "two\\x0alines\\x09and\\x0d"},
    Case{"two\nlines\tand\r", true, "two\nlines\tand\\x0d"}));

} // namespace
