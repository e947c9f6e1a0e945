#include "cli/AskHolder.h"

#include "control/ControlClient.h"
#include "control/ControlName.h"
#include "control/ControlProtocol.h"
#include "link/Port.h"

#include <QStringList>

namespace qorctl {

namespace {

// A recall may wait for the panel's running action before it runs.
constexpr int AnswerTimeoutMs = 60000;

} // namespace

HolderAnswer askHolder(const CliOptions& options, const QByteArray& line)
{
    QStringList devices;
    if (!options.device.isEmpty())
        devices << options.device;
    else if (options.com > 0)
        devices << portDevice(options.com);
    else
        for (int com = 1; com <= 4; ++com) devices << portDevice(com);
    HolderAnswer out;
    QString folderError;
    if (qor::control::controlFolder(&folderError).isEmpty()) {
        // A holder's socket cannot be told from a squatter's there: said, not guessed.
        out.asked = true;
        out.text = folderError;
        return out;
    }
    for (const QString& device : devices) {
        const qor::control::Asked a = qor::control::askLocal(qor::control::localSocketPath(device), line, AnswerTimeoutMs);
        if (!a.served)
            continue;
        out.asked = true;
        out.device = device;
        if (!a.error.isEmpty()) {
            out.text = a.error;
            return out;
        }
        const qor::control::Answer read = qor::control::readAnswer(a.answer);
        out.ok = read.ok;
        out.text = read.text;
        return out;
    }
    return out;
}

} // namespace qorctl
