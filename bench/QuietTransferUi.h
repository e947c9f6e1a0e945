#pragma once
// A preset-transfer user interface without windows, for benchmarks and fuzz targets: every box
// answers Ok, file dialogs are cancelled, the rest does nothing. Error boxes are counted, and
// with `report` set every box's text goes to stderr.
#include "presets/TransferUi.h"

#include <cstdio>

class QuietTransferUi : public qor::TransferUi {
public:
    explicit QuietTransferUi(bool report = true) : report(report) {}

    int errors = 0;

    Answer MessageBox(const QString& text, const QString&, Icon icon, Buttons) override
    {
        if (report) std::fprintf(stderr, "message: %s\n", qPrintable(text));
        errors += icon == Icon::Error;
        return Answer::Ok;
    }
    bool ChooseFile(FileDialog, QString&, int&) override { return false; }
    void ShowWaitbar(int, int) override {}
    void SetHourglass(bool) override {}
    void ShowPresetList() override {}
    void ShowModuleChain() override {}
    void PlaceElevator() override {}

private:
    bool report;
};
