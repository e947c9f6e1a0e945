#pragma once
// The preset transfers' window on a terminal: messages to stderr, wait bar as a progress bar.
#include "cli/Output.h"

#include "presets/TransferUi.h"

namespace qorctl {

class CliTransferUi : public qor::TransferUi {
public:
    explicit CliTransferUi(bool progress) : bar_(progress) {}

    Answer MessageBox(const QString& text, const QString&, Icon icon, Buttons buttons) override;
    bool ChooseFile(FileDialog, QString&, int&) override { return false; }
    void ShowWaitbar(int step, int total) override;
    void SetHourglass(bool) override {}
    void ShowPresetList() override {}
    void ShowModuleChain() override {}
    void PlaceElevator() override {}

    // Error boxes shown so far: any of them makes the command fail.
    int errors = 0;

private:
    ProgressBar bar_;
};

} // namespace qorctl
