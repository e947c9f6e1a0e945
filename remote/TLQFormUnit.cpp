// The main window's traffic with the unit: the link gate, the preset activation
// and the keep-alive tick.
#include "remote/TLQForm.h"

#include "link/Commands.h"
#include "link/LinkLost.h"
#include "remote/RemoteDialogs.h"

#include <QApplication>

using namespace qor;

void TTLQForm::SendCommand(const uint8_t* payload, int len)
{
    Link.SendCommand(payload, len);
}

void TTLQForm::SendModuleParam(int block, int slot, uint32_t word)
{
    Link.SendModuleParam(block, slot, word);
}

void TTLQForm::SendModulePlace(uint32_t word)
{
    Link.SendModulePlace(word);
}

void TTLQForm::KeepAlive()
{
    ops.Timer1Timer();
}

int TTLQForm::ActivatePreset()
{
    return ops.ActivatePreset();
}

void TTLQForm::setUnitConnected(bool connected, std::vector<ProbeTarget> probe)
{
    Link.connected = connected;
    if (connected) {
        reconnect.stop();
        if (current()) {
            // Uncovers the row and resumes the keep-alive.
            ShowModuleChain();
        }
        return;
    }
    Timer1.stop();
    if (inactiveCover) {
        inactiveCover->show();
        inactiveCover->raise();
    }
    reconnect.start(std::move(probe));
}

void TTLQForm::linkLost()
{
    // Already found again, or still starting up (the search window tells of it).
    if (!Comm1.lost() || !isVisible())
        return;
    setUnitConnected(false);
    reportLossWhenIdle();
}

void TTLQForm::reportLossWhenIdle()
{
    // An action still running tells the user itself (its failure is the loss); the
    // message is never shown inside another wait.
    if (busy || Comm1.busy()) {
        lossReport_.start();
        return;
    }
    lossReport_.stop();
    if (Comm1.takeLossReport())
        MessageBox(linkLostText(), QStringLiteral("QOR"), Icon::Error, Buttons::Ok);
}

// ---- what the transfers ask of the window ----

TTLQForm::Answer TTLQForm::MessageBox(const QString& text, const QString& caption, Icon icon, Buttons buttons)
{
    RemoteDialogs::Icon i = RemoteDialogs::Icon::Information;
    switch (icon) {
    case Icon::Error: i = RemoteDialogs::Icon::Error; break;
    case Icon::Warning: i = RemoteDialogs::Icon::Warning; break;
    case Icon::Information:
    case Icon::Question: i = RemoteDialogs::Icon::Information; break;
    }
    const bool yesNo = buttons == Buttons::YesNo;
    const bool ok = dialogs_.message(this, caption, text, i, yesNo);
    if (!yesNo)
        return Answer::Ok;
    return ok ? Answer::Yes : Answer::No;
}

bool TTLQForm::ChooseFile(FileDialog kind, QString& path, int& filter)
{
    return dialogs_.chooseFile(this, kind == FileDialog::Save, path, filter);
}

void TTLQForm::SetHourglass(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
