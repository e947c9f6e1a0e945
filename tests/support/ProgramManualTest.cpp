// One manual, two renderings: the --help text and the man(7) page.
#include "support/ProgramManual.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The manual every test starts from, built positionally: name, one-line summary, two usage lines,
// a two-paragraph description, three options, two extra sections and one see-also entry. The
// expected strings in the tests below depend on this exact content.
qor::ProgramManual sample()
{
    // The description holds a backslash and a dash that the man page must escape. The COMMANDS
    // section has no intro text, and its one command carries full help with an indented example
    // line and lines that begin with a dot and with a quote.
    return {
        QStringLiteral("tool"),
        QStringLiteral("does things"),
        {QStringLiteral("[OPTIONS] FILE"), QStringLiteral("--version")},
        QStringLiteral("First paragraph.\n\nSecond, with a path C:\\x and a-dash.\n"),
        {
            {QStringLiteral("--port N"), QStringLiteral("the port")},
            {QStringLiteral("-h, --help"), QStringLiteral("this text")},
            {QStringLiteral("--a-very-long-option-name VALUE"), QStringLiteral("line one\nline two")},
        },
        {
            {QStringLiteral("FAULTS"), QStringLiteral("Faults:\n"), {{QStringLiteral("--silent"), QStringLiteral("nothing")}}},
            {QStringLiteral("COMMANDS"),
             {},
             {{QStringLiteral("run [--force] FILE"), QStringLiteral("runs"),
               QStringLiteral("Full help.\n  12 \"News\": example kept as it is\n.dot at the start\n'quote at the start\n")}}},
        },
        {QStringLiteral("other(1)")},
    };
}

// hasOption matches whole option words taken from the tags of the options list and of later
// sections' options. A comma tag gives both of its words. Placeholders, command names, prefixes
// and words inside a command's usage never match.
TEST(ProgramManual, FindsEveryOptionItsTagsNameAndNothingElse)
{
    const qor::ProgramManual m = sample();
    const struct {
        const char* word;
        bool named;
    } cases[] = {
        {"--port", true}, {"-h", true}, {"--help", true}, {"--a-very-long-option-name", true},
        {"--silent", true},   // in a later section
        {"--force", false},   // inside a command's usage, not an option of the program
        {"N", false}, {"run", false}, {"--por", false}, {"-", false}, {"", false},
    };
    // Streaming the word names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(m.hasOption(QString::fromLatin1(c.word)), c.named) << c.word;
}

// Tags sit in a column and descriptions start at column 26. For example, "  --port N" is 10
// characters and is padded with 16 spaces to reach it. A tag too long for that column gets its own
// line, and the description continues under column 26.
TEST(ProgramManual, HelpTextPutsTagsInAColumnAndLongTagsOnTheirOwnLine)
{
    const QString help = qor::helpText(sample());
    // The second usage line is indented by the 7 characters of "usage: " so the program names line
    // up.
    EXPECT_TRUE(help.startsWith(QStringLiteral("usage: tool [OPTIONS] FILE\n       tool --version\n\nFirst paragraph.\n")))
        << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("\noptions:\n  --port N                the port\n")));
    // The two-line description is filled into one line, so its line break becomes a space.
    EXPECT_TRUE(help.contains(QStringLiteral("  --a-very-long-option-name VALUE\n                          line one line two\n")));
    // A section's heading is its name in lower case with a colon, and its intro text is indented
    // by two like the tags.
    EXPECT_TRUE(help.contains(QStringLiteral("\nfaults:\n  Faults:\n  --silent                nothing\n")));
    // A command's full help is the manual page's; --help lists it in one line.
    EXPECT_TRUE(help.contains(QStringLiteral("  run [--force] FILE      runs\n")));
    // Only the command's one-line summary appears in --help; its full help stays out.
    EXPECT_FALSE(help.contains(QStringLiteral("Full help.")));
    // The see-also line closes the text.
    EXPECT_TRUE(help.endsWith(QStringLiteral("\nsee also: other(1)\n")));
}

// --help fills its texts to 80 columns as the manual page fills them to its width;
// examples (lines that begin with a space) stay as written.
TEST(ProgramManual, HelpTextFillsParagraphsToATerminalsWidthAndKeepsExamples)
{
    qor::ProgramManual m = sample();
    // Forty words joined by single spaces make 199 characters: too long for any one line, so both
    // texts must wrap.
    const QString words = QStringLiteral("word ").repeated(40).trimmed();
    m.description = words + QStringLiteral("\n\n  an example line, kept\nshort\nlines joined\n");
    m.options.push_back({QStringLiteral("--long"), words});
    const QString help = qor::helpText(m);
    for (const QString& line : help.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 79) << line.toStdString();
    // After the indented example, the unindented lines "short" and "lines joined" are filled into
    // one line, while the example keeps its own line.
    EXPECT_TRUE(help.contains(QStringLiteral("word\n\n  an example line, kept\nshort lines joined\n"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("  --long                  word word")));
    EXPECT_TRUE(help.contains(QStringLiteral("\n                          word word")));
    // Forty words in the description plus forty in the option make 80, so wrapping neither drops
    // nor repeats a word.
    EXPECT_EQ(help.count(QStringLiteral("word")), 80);
}

TEST(ProgramManual, ManPageEscapesWhatRoffWouldReadAsRequests)
{
    // The second argument ends up as the footer field of the .TH line.
    const QString page = qor::manPage(sample(), QStringLiteral("qor 1.2.3.4"));
    const char* const expected[] = {
        ".TH TOOL 1 \"\" \"qor 1.2.3.4\" \"User Commands\"\n",
        ".SH NAME\ntool \\- does things\n",
        ".SH SYNOPSIS\n.B tool\n[OPTIONS] FILE\n.br\n.B tool\n\\-\\-version\n",
        "First paragraph.\n.PP\nSecond, with a path C:\\ex and a\\-dash.\n",
        ".TP\n\\fB\\-\\-port\\fR N\nthe port\n",
        ".TP\n\\fB\\-h,\\fR \\-\\-help\nthis text\n",
        ".SH \"FAULTS\"\nFaults:\n.TP\n\\fB\\-\\-silent\\fR\nnothing\n",
        // The full help follows the summary; indented lines stay unfilled.
        ".TP\n\\fBrun\\fR [\\-\\-force] FILE\nruns\n.IP\nFull help.\n.nf\n  12 \"News\": example kept as it is\n.fi\n",
        "\\&.dot at the start\n\\&'quote at the start\n",
        ".SH \"SEE ALSO\"\n.BR other (1)\n",
    };
    for (const char* e : expected)
        EXPECT_TRUE(page.contains(QString::fromLatin1(e))) << e << "\n--- in ---\n" << page.toStdString();
    // No text line may start a request by accident.
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        // A line that begins with an apostrophe is a roff control line. Text lines must reach this
        // point escaped with \& like the dot line above.
        if (line.startsWith(QLatin1Char('\'')))
            ADD_FAILURE() << line.toStdString();
    }
}

TEST(ProgramManual, InfoWordsAreTheSameInEveryProgram)
{
    // The words are matched exactly: "-help" with one dash and a bare number are not info
    // requests.
    EXPECT_EQ(qor::infoRequest(QStringLiteral("--help")), qor::InfoRequest::Help);
    EXPECT_EQ(qor::infoRequest(QStringLiteral("-h")), qor::InfoRequest::Help);
    EXPECT_EQ(qor::infoRequest(QStringLiteral("--version")), qor::InfoRequest::Version);
    EXPECT_EQ(qor::infoRequest(QStringLiteral("--help-man")), qor::InfoRequest::ManPage);
    EXPECT_EQ(qor::infoRequest(QStringLiteral("-help")), qor::InfoRequest::None);
    EXPECT_EQ(qor::infoRequest(QStringLiteral("3")), qor::InfoRequest::None);
    // The version line is the program name, a space and four dot-separated numbers, anchored at
    // both ends.
    EXPECT_TRUE(qor::versionLine(QStringLiteral("tool")).contains(QRegularExpression(QStringLiteral("^tool \\d+\\.\\d+\\.\\d+\\.\\d+$"))));
}

} // namespace
