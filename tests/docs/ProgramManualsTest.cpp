// The four programs' --help, --version and manual pages: answered without a window,
// the manual page lint-free and saying what --help says, every documented option taken.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const char* const kPrograms[] = {"Qorremote", "Tlq", "qorctl", "qorsim"};

// The prefix comes from the compile-time macro QOR_TEST_BINARY_DIR by string-literal
// concatenation, so the macro has to expand to a string literal.
QString binary(const QString& program)
{
    return QStringLiteral(QOR_TEST_BINARY_DIR "/bin/") + program;
}

// A status of -1 stands both for a run that had to be killed after the timeout and for one that
// did not end normally, so a test cannot tell the two apart.
struct Result {
    int status = -1;
    QString out, err;
};

// No display at all: a program that opened its window here would fail instead.
Result run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every display variable is removed and the platform is then forced to xcb with no DISPLAY
    // set, so a program that creates a window cannot connect and fails instead of appearing.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Every run gets the same QOR_PORT_DIR under the temp directory, overriding whatever the
    // caller's environment holds.
    env.insert(QStringLiteral("QOR_PORT_DIR"), QDir::tempPath() + QStringLiteral("/qor-no-ports"));
    p.setProcessEnvironment(env);
    // Absolute paths, such as the groff found on PATH, are started as given; every other name is
    // looked up in the build's bin directory.
    p.start(program.startsWith(QLatin1Char('/')) ? program : binary(program), args);
    if (!input.isEmpty())
        p.write(input);
    // The write channel is closed even when there is no input, so a program that reads stdin sees
    // end of file instead of waiting until the 20 s timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(20000)) {
        // After a timeout the process is killed and waited for before the QProcess goes out of
        // scope; the default Result returned has status -1 and empty output.
        p.kill();
        p.waitForFinished();
        return {};
    }
    Result r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A manual page's text as a reader sees it, for comparing with --help.
QString plain(QString roff)
{
    // With MultilineOption, ^ and $ match at every line, so each line starting with a dot and a
    // letter (.TH, .SH and the like) loses its text; its newline stays and later collapses in
    // simplified().
    static const QRegularExpression requests(QStringLiteral("^\\.[A-Za-z]+.*$"), QRegularExpression::MultilineOption);
    roff.remove(requests);
    // Only the bold and roman font escapes are removed; other font escapes are left in the text.
    roff.replace(QStringLiteral("\\fB"), QString()).replace(QStringLiteral("\\fR"), QString());
    roff.replace(QStringLiteral("\\-"), QStringLiteral("-")).replace(QStringLiteral("\\&"), QString());
    // The \e escape is turned into a backslash last, so the backslash it produces is not taken as
    // the start of \fB, \fR, \- or \& by the earlier replacements.
    roff.replace(QStringLiteral("\\e"), QStringLiteral("\\"));
    return roff;
}

// The tags of --help's two-column lines ("  --port N   text"): options, commands,
// variables, files.
QStringList helpTags(const QString& help)
{
    // A line must start with exactly two spaces and then a non-space, so deeper-indented
    // continuation lines never match. The lazy capture stops at the first run of two or more
    // spaces followed by text: "  --port N   text" gives "--port N", and a line with no
    // description gives its whole tag.
    static const QRegularExpression entry(QStringLiteral("^  (\\S.*?)(?:  +\\S.*)?$"));
    QStringList tags;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        const auto m = entry.match(line);
        if (m.hasMatch())
            tags << m.captured(1);
    }
    return tags;
}

// The options the help lists, each with a value of the kind its tag asks for.
std::vector<QStringList> documentedOptions(const QString& help)
{
    // Keys are the value placeholders as they appear as the last word of a help tag; each maps to
    // a value of that kind that the programs should accept.
    const std::map<QString, QString> samples = {
        {"N", "3"}, {"DIR", QDir::tempPath()}, {"FILE", "/tmp/qor-image"}, {"X.YY", "2.16"}, {"A,B", "1,0"},
        {"AREA,N", "0,1"}, {"TEXT", "QOR digital"}, {"ADDRESS:PORT", "127.0.0.1:4001"}, {"MS", "100"},
        {"CODE=MS", "0x36=400"}, {"N|PATH", "COM3"},
    };
    std::vector<QStringList> out;
    for (const QString& tag : helpTags(help)) {
        // Tags that do not start with a dash are commands, variables or files, not options.
        if (!tag.startsWith(QLatin1Char('-')))
            continue;
        // A tag such as "-p, --port N" splits into "-p,", "--port" and "N". Each leading dashed
        // word becomes its own spelling, with the comma dropped. Every spelling gets the sample
        // for the last word, so this tag yields {"-p","3"} and {"--port","3"}.
        const QStringList words = tag.split(QLatin1Char(' '));
        for (const QString& word : words) {
            if (!word.startsWith(QLatin1Char('-')))
                break;
            QStringList option{word.endsWith(QLatin1Char(',')) ? word.chopped(1) : word};
            if (words.size() > 1 && !words.last().startsWith(QLatin1Char('-'))) {
                const auto sample = samples.find(words.last());
                // A placeholder with no sample fails the test but the option is still emitted
                // without a value, which then usually fails the acceptance run too.
                EXPECT_NE(sample, samples.end()) << "no sample value for " << tag.toStdString();
                if (sample != samples.end())
                    option << sample->second;
            }
            out.push_back(option);
        }
    }
    return out;
}

TEST(ProgramManuals, EveryProgramAnswersHelpVersionAndManualWithoutAWindow)
{
    for (const char* name : kPrograms) {
        const QString program = QString::fromLatin1(name);
        // The long and short help flags are checked alike: exit status 0, stdout starting with
        // "usage: " plus the program name and a space, and no line wider than 80 characters.
        for (const char* word : {"--help", "-h"}) {
            const Result r = run(program, {QString::fromLatin1(word)});
            EXPECT_EQ(r.status, 0) << name << " " << word << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: ") + program + QLatin1Char(' '))) << name;
            for (const QString& line : r.out.split(QLatin1Char('\n')))
                EXPECT_LE(line.size(), 80) << name << ": " << line.toStdString();
        }
        const Result version = run(program, {QStringLiteral("--version")});
        EXPECT_EQ(version.status, 0) << name << ": " << version.err.toStdString();
        // The version output must be the program name, a space and four dot-separated numbers on
        // one line.
        EXPECT_TRUE(version.out.contains(QRegularExpression(QStringLiteral("^%1 \\d+\\.\\d+\\.\\d+\\.\\d+\\n$").arg(program))))
            << version.out.toStdString();
        const Result page = run(program, {QStringLiteral("--help-man")});
        EXPECT_EQ(page.status, 0) << name;
        // The manual page must open with a .TH request naming the program in upper case in section
        // 1.
        EXPECT_TRUE(page.out.startsWith(QStringLiteral(".TH %1 1 ").arg(program.toUpper()))) << name;
    }
}

TEST(ProgramManuals, ManualPagesSayWhatTheHelpSays)
{
    for (const char* name : kPrograms) {
        const QString program = QString::fromLatin1(name);
        const QString help = run(program, {QStringLiteral("--help")}).out;
        // Both fill their lines, each to its own width.
        const QString page = plain(run(program, {QStringLiteral("--help-man")}).out).simplified();
        const QStringList tags = helpTags(help);
        // More than four tags are required so that a help text the regex cannot parse does not
        // pass trivially.
        EXPECT_GT(tags.size(), 4) << name;
        for (const QString& tag : tags)
            EXPECT_TRUE(page.contains(tag.simplified())) << name << ": " << tag.toStdString();
    }
    // Each command's own help, word for word, in qorctl's page.
    const QString page = plain(run(QStringLiteral("qorctl"), {QStringLiteral("--help-man")}).out).simplified();
    const QString list = run(QStringLiteral("qorctl"), {QStringLiteral("--help")}).out;
    // The command list is the text after the line "commands:" up to the next blank line of
    // qorctl's help.
    const QString commands = list.section(QStringLiteral("\ncommands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    int seen = 0;
    for (const QString& line : commands.split(QLatin1Char('\n'))) {
        // Lines indented by more than two spaces are continuations of a description and are
        // skipped; only lines naming a command remain.
        if (!line.startsWith(QStringLiteral("  ")) || line.at(2) == QLatin1Char(' '))
            continue;
        const QString command = line.mid(2).section(QLatin1Char(' '), 0, 0);
        if (command == QLatin1String("help"))
            continue;
        const Result own = run(QStringLiteral("qorctl"), {command, QStringLiteral("--help")});
        EXPECT_EQ(own.status, 0) << command.toStdString();
        // The first paragraph of each command's own help, up to the first blank line, is left out.
        // Every other non-empty line must appear word for word in qorctl's page, after the same
        // whitespace collapsing.
        for (const QString& text : own.out.section(QStringLiteral("\n\n"), 1).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            EXPECT_TRUE(page.contains(text.simplified())) << command.toStdString() << ": " << text.toStdString();
        ++seen;
    }
    // At least ten commands must have been checked, so a change in the help layout that makes the
    // parse find none cannot pass.
    EXPECT_GE(seen, 10);
}

TEST(ProgramManuals, ManualPagesPassGroffWithoutWarnings)
{
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    // Without groff the lint cannot run, so the test is skipped rather than failed.
    if (groff.isEmpty())
        GTEST_SKIP() << "groff is not installed";
    for (const char* name : kPrograms) {
        const QByteArray page = run(QString::fromLatin1(name), {QStringLiteral("--help-man")}).out.toLocal8Bit();
        // The page is fed to groff on stdin: -man selects the man macros, -ww turns on all
        // warnings and -z discards the formatted output. Success means exit status 0 and nothing
        // at all on stderr.
        const Result lint = run(groff, {"-man", "-ww", "-z"}, page);
        EXPECT_EQ(lint.status, 0) << name;
        EXPECT_EQ(lint.err, QString()) << name;
    }
}

// The help is the list of what the command line takes: each option it names is
// accepted (the run then ends at --help), and an option it does not name is refused.
TEST(ProgramManuals, EveryDocumentedOptionIsAcceptedAndNoOther)
{
    const struct {
        const char* program;
        // qorsim stops at its --help option and qorctl at its help command, so each option is
        // parsed without the program doing real work.
        const char* ending; // what the program is given after the option to end at once
    } programs[] = {{"qorsim", "--help"}, {"qorctl", "help"}};
    for (const auto& p : programs) {
        const QString program = QString::fromLatin1(p.program);
        const auto options = documentedOptions(run(program, {QStringLiteral("--help")}).out);
        EXPECT_GT(options.size(), 4u) << p.program;
        // args is a copy, so appending the ending does not change the list of options.
        for (QStringList args : options) {
            const QString shown = args.join(QLatin1Char(' '));
            args << QString::fromLatin1(p.ending);
            const Result r = run(program, args);
            EXPECT_EQ(r.status, 0) << p.program << " " << shown.toStdString() << ": " << r.err.toStdString();
        }
        const Result unknown = run(program, {QStringLiteral("--frobnicate"), QString::fromLatin1(p.ending)});
        // An option the help does not name must be refused with exit status 2, and the message on
        // stderr must name it.
        EXPECT_EQ(unknown.status, 2) << p.program;
        EXPECT_TRUE(unknown.err.contains(QStringLiteral("--frobnicate"))) << unknown.err.toStdString();
    }
}

// A port as the completion offers it: numbered ports by name or number, devices by path.
TEST(ProgramManuals, QorctlTakesThePortNamesTheCompletionOffers)
{
    // Port names by COM name in either case, by bare number, by device path and by tcp address
    // must all parse, since each run ends at the help command with status 0.
    for (const char* port : {"COM3", "com12", "3", "/dev/ttyUSB0", "tcp://127.0.0.1:4001"})
        EXPECT_EQ(run(QStringLiteral("qorctl"), {"-com", port, "help"}).status, 0) << port;
    // A name with no number, with a non-numeric suffix, the number 0 and COM256 must each be
    // refused with status 2.
    for (const char* port : {"COM", "COMx", "0", "COM256"})
        EXPECT_EQ(run(QStringLiteral("qorctl"), {"-com", port, "help"}).status, 2) << port;
}

} // namespace
