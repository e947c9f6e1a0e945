// Selecting a preset: the action of a click on its row, shared with requests from outside.
#include "remote/TLQForm.h"

#include "presets/PresetRecall.h"

#include <QTime>

int TTLQForm::selectPreset(int rec, const QString& source)
{
    if (rec < 0 || rec >= qor::ImageRecords || rec == memory.currentPreset)
        return 0;
    // Every recall is told with its source: the name box's tooltip and the program's log.
    const QString number = qor::presetNumberText(qor::RecordToDisplay(rec));
    auto tell = [&](const QString& result) {
        const QString line = QStringLiteral("recall %1 from %2: %3").arg(number, source, result);
        nameLabel->setToolTip(QTime::currentTime().toString(QStringLiteral("HH:mm:ss  ")) + line);
        qInfo("%s", qPrintable(line));
    };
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
        tell(QStringLiteral("the unit did not take it"));
        return 1;
    }
    tell(QStringLiteral("OK ") + qor::presetNowPlaying(qor::RecordToDisplay(rec), memory.presets[rec]));
    return 0;
}
