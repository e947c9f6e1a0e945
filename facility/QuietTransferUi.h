#pragma once
// The preset transfers' window for a unit served headless: nothing is shown, every message
// is kept (the failure is told in words to whoever asked), questions are answered No, and
// the wait bar's position goes to `progress` as 0..100.
#include "presets/TransferUi.h"

#include <QStringList>

#include <functional>

namespace qor::facility {

class QuietTransferUi : public qor::TransferUi {
public:
    std::function<void(int percent)> progress;
    QStringList messages;  // every message box's text, in order

    Answer MessageBox(const QString& text, const QString&, Icon, Buttons buttons) override
    {
        messages << text;
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    bool ChooseFile(FileDialog, QString&, int&) override { return false; }
    void ShowWaitbar(int step, int total) override
    {
        if (progress && total > 0)
            progress(std::clamp(step * 100 / total, 0, 100));
    }
    void SetHourglass(bool) override {}
    void ShowPresetList() override {}
    void ShowModuleChain() override {}
    void PlaceElevator() override {}
};

} // namespace qor::facility
