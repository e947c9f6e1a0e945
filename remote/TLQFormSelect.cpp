// Selecting a preset: the action of a click on its row, shared with requests from outside.
#include "remote/TLQForm.h"

int TTLQForm::selectPreset(int rec)
{
    if (rec < 0 || rec >= qor::ImageRecords || rec == memory.currentPreset)
        return 0;
    const int before = memory.currentPreset;
    memory.currentPreset = rec;
    comparing = false;  // the new preset's activation replaces whatever played
    ShowPresetList();
    ShowModuleChain();
    if (ActivatePreset() != 0) {
        // The unit did not take it: the panel must not show it as playing.
        memory.currentPreset = before;
        ShowPresetList();
        if (current())
            ShowModuleChain();
        else
            inactiveCover->show();
        return 1;
    }
    return 0;
}
