#include "cli/CommandSession.h"

#include "link/UnitTexts.h"
#include "cli/Output.h"

namespace qorctl {

namespace {

// The search log stays quiet unless the search fails; what each port showed is kept.
class QuietSearchUi : public SearchUi {
public:
    QStringList log;
    std::vector<SearchFinding> findings;
    void clearLog() override
    {
        log.clear();
        findings.clear();
    }
    void addLog(const QString& line) override { log << line; }
    bool askContinue() override { return false; }
    void probed(const SearchFinding& finding) override { findings.push_back(finding); }
};

} // namespace

QStringList searchArguments(const CliOptions& options)
{
    if (!options.device.isEmpty())
        return {QStringLiteral("-com"), options.device};
    if (options.com > 0)
        return {QStringLiteral("-com"), QString::number(options.com)};
    return {};
}

bool parseComArgument(const QString& port, CliOptions& options)
{
    if (isDevicePath(port)) {
        options.device = port;
        options.com = 0;
        return true;
    }
    const bool named = port.startsWith(QLatin1String("COM"), Qt::CaseInsensitive);
    bool ok = false;
    const int com = (named ? port.mid(3) : port).toInt(&ok);
    if (!ok || com < 1 || com > 255)
        return false;
    options.com = com;
    options.device.clear();
    return true;
}

bool CommandSession::open(const CliOptions& options)
{
    // The session's own search; without a unit the command goes no further (the search
    // asks nobody whether to go on).
    QuietSearchUi ui;
    if (!session.start(searchArguments(options), ui)) {
        if (options.verbose)
            for (const QString& line : ui.log) printMessage(line);
        failure = mainFinding(ui.findings);
        failureText = unittext::communicationProblem() + QStringLiteral(": ") + findingText(failure);
        printMessage(failureText);
        return false;
    }
    identity = QString::fromLatin1(reinterpret_cast<const char*>(comm.rxBuffer()), comm.EmpfAnz);
    return true;
}

} // namespace qorctl
