#include "cli/CommandSession.h"

#include "link/UnitTexts.h"
#include "cli/Output.h"

#include "link/PortSearch.h"

namespace qorctl {

namespace {

// The search log stays quiet unless the search fails.
class QuietSearchUi : public SearchUi {
public:
    QStringList log;
    void clearLog() override { log.clear(); }
    void addLog(const QString& line) override { log << line; }
    bool askContinue() override { return false; }
};

} // namespace

bool CommandSession::open(const CliOptions& options)
{
    QuietSearchUi ui;
    PortRequest request;
    request.com = options.com;
    request.device = options.device;
    if (!searchUnit(comm, request, ui) || !identifiesUnit(comm)) {
        for (const QString& line : ui.log) printMessage(line);
        printMessage(unittext::communicationProblem());
        return false;
    }
    session.setConnected(true);
    identity = QString::fromLatin1(reinterpret_cast<const char*>(comm.rxBuffer()), comm.EmpfAnz);
    return true;
}

} // namespace qorctl
