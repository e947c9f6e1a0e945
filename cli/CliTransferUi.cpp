/*
 * Shows the transfers' messages and progress on a terminal: a message first ends the progress bar
 * so the bar and the text don't share a line, and each error box is counted.
 */
#include "cli/CliTransferUi.h"

namespace qorctl {

qor::TransferUi::Answer CliTransferUi::MessageBox(const QString& text, const QString&, Icon icon, Buttons buttons)
{
    bar_.finish();
    printMessage(text);
    if (icon == Icon::Error) ++errors;
    // A yes/no question is answered No, so no transfer step that asks first goes ahead without a
    // user to agree.
    return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

void CliTransferUi::ShowWaitbar(int step, int total)
{
    if (step <= 0)
        bar_.finish();
    else
        bar_.update(step, total);
}

} // namespace qorctl
