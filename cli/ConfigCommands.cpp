// qorctl config-read / config-write / config-show: the configuration program's
// file and unit transfers on the same code, from the command line.
#include "cli/Commands.h"
#include "cli/JobBar.h"
#include "cli/Output.h"
#include "cli/CommandSession.h"
#include "cli/Usage.h"
#include "config/ConfigDocument.h"
#include "config/ConfigText.h"
#include "config/ConfigTransfers.h"
#include "config/ConfigUi.h"
#include "support/ReplaceFile.h"


namespace qorctl {

namespace {

using namespace qor::config;

// The window without widgets: the controls are a model, messages go to
// stderr, the progress to a text bar, questions are answered Yes (the command
// itself is the user's answer).
class CliConfigUi : public ModelConfigUi {
public:
    explicit CliConfigUi(bool quiet) : bar_(quiet) {}
    bool askYesNo(const QString&, const QString&) override { return true; }
    void stop(const QString& text, const QString& caption) override
    {
        ModelConfigUi::stop(text, caption);
        bar_.interrupt();
        // The window falls back on the default configuration; qorctl uses nothing.
        if (text == QLatin1String(WrongFormatText))
            printMessage(QStringLiteral("Wrong File Format\nnot a configuration file (it does not start with \"br\")"));
        else
            printMessage(text);
    }
    void progressShow(const QString& text, int maximum) override
    {
        ModelConfigUi::progressShow(text, maximum);
        bar_.show(maximum);
    }
    void progressPosition(int position) override { bar_.position(position); }
    // A save that went through says so on stdout.
    void confirm(const QString& text) override { printLine(text); }
    void progressHide() override
    {
        ModelConfigUi::progressHide();
        bar_.hide();
    }

private:
    JobBar bar_;
};

int runConfigRead(const CliOptions& options, const QStringList& args)
{
    if (!oneFileArgument(args, "config-read FILE.tlq", FileWord::NotOption))
        return ExitUsage;
    // A target that would be refused is refused before the unit is asked.
    if (const QString refusal = qor::replaceRefusal(args.first()); !refusal.isEmpty()) {
        printMessage(QStringLiteral("Cannot write %1\n%2").arg(args.first(), refusal));
        return ExitFailure;
    }
    CommandSession unit;
    if (!unit.open(options))
        return ExitFailure;
    CliConfigUi ui(options.quiet);
    ConfigDocument doc;
    doc.record = ConfigRecord::defaults();
    ConfigTransfers transfers(unit.comm, ui);
    // A partly read record is not worth a file.
    if (!transfers.loadFromUnit(doc.record))
        return ExitFailure;
    // Nor is one without the configuration's mark: no program would open it again.
    if (!doc.record.hasMagic()) {
        printMessage(QStringLiteral("The unit holds no configuration record (it does not start with \"br\"); "
                                    "nothing written."));
        return ExitFailure;
    }
    return doc.saveFile(args.first(), ui) ? ExitOk : ExitFailure;
}

int runConfigWrite(const CliOptions& options, const QStringList& args)
{
    if (!oneFileArgument(args, "config-write FILE.tlq", FileWord::NotOption))
        return ExitUsage;
    CliConfigUi ui(options.quiet);
    ConfigDocument doc;
    // A refused file must never send the default configuration instead.
    if (!doc.openFile(args.first(), ui))
        return ExitFailure;
    CommandSession unit;
    if (!unit.open(options))
        return ExitFailure;
    ConfigTransfers transfers(unit.comm, ui);
    return transfers.saveToUnit(doc.record) ? ExitOk : ExitFailure;
}

int runConfigShow(const CliOptions&, const QStringList& args)
{
    if (!oneFileArgument(args, "config-show FILE.tlq", FileWord::NotOption))
        return ExitUsage;
    CliConfigUi ui(true);
    ConfigDocument doc;
    if (!doc.openFile(args.first(), ui))
        return ExitFailure;
    for (const QString& l : describeRecord(doc.record))
        printLine(l);
    return ExitOk;
}

}  // namespace

QORCTL_COMMAND(configRead, {"config-read", "config-read FILE.tlq", "Read the unit's configuration into a file",
                            "Reads the configuration record from the unit (Load from Unit) and saves it as\n"
                            "FILE.tlq, as the configuration program's Save does. Exit status 1, and no file\n"
                            "written, when the unit does not answer, holds no configuration record (no \"br\"),\n"
                            "or the file cannot be written (a read-only FILE.tlq is refused before the unit\n"
                            "is asked).\n",
                            &runConfigRead});
QORCTL_COMMAND(configWrite, {"config-write", "config-write FILE.tlq", "Write a configuration file to the unit",
                             "Opens FILE.tlq (it must start with \"br\") and writes it to the unit (Save to\n"
                             "Unit): block preparation, readiness polls, the marker cleared, seven data frames,\n"
                             "the marker, closing command; prints \"Configuration saved to the unit\". Exit\n"
                             "status 1 on a refused file or a failed transmission, the marker included (the\n"
                             "closing command may go unanswered: the unit restarts). After a failed frame no\n"
                             "marker is sent (\"The configuration was not saved.\"): the unit holds no complete\n"
                             "configuration until a save goes through.\n",
                             &runConfigWrite});
QORCTL_COMMAND(configShow, {"config-show", "config-show FILE.tlq", "Show a configuration file in words",
                            "Prints every field of FILE.tlq with the caption the configuration program\n"
                            "shows for it.\n",
                            &runConfigShow});

}  // namespace qorctl
