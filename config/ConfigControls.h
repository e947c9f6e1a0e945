// What the main window's controls hold, without widgets: the record is put
// into this model (ShowRecord) and collected back from it (CollectRecord), so
// the window, qorctl and the tests share one mapping.
#pragma once

#include "config/ConfigRecord.h"

#include <QString>
#include <QStringList>

namespace qor::config {

// Captions of the value lists (index = stored number).
QStringList frequencyItems();
QStringList syncSourceItems();
QStringList internalPresetItems();
QStringList presetOrderItems();
QStringList smartCardReadItems();
QStringList smartCardWriteItems();
QStringList meterModeItems();
QStringList triggerSourceItems();
QStringList actionItems();
QStringList inputActionItems();
QStringList pulseWidthItems();

// Level reference knobs: lower bound (upper bound is 0) and panel text.
int levelMin(int n);
QString levelCaption(int n);            // "digital Input", ...
QString levelText(int n, int position);  // "%d dBFS => 0 dB", ...

struct ConfigControls {
    // Radio groups: item index (clamped to the last item when shown).
    int frequency = 0;
    int external = 0;
    int enableInternalPreset = 0;
    int presetOrder = 0;
    int smartCard = 0;
    int writeSmartCard = 0;
    int meterMode = 0;
    // Check boxes.
    bool modifyPreset = true;
    bool enter = false;
    // Drop-down lists: item index, -1 = no selection.
    int triggerOut[4] = {0, 0, 0, 0};
    int action[4] = {0, 0, 0, 0};
    int input[4] = {0, 0, 0, 0};
    int pulseWidth = 0;
    // Knob positions (clamped to levelMin(n)..0).
    int level[5] = {0, 0, 0, 0, 0};

    // ShowRecord: applies the version rule to the record, then fills the model
    // the way the controls take the values (radio groups clamp to their last
    // item, drop-downs without such an item show no selection, knobs clamp).
    void show(ConfigRecord& record);
    // CollectRecord: writes the model into the record (version 1.10); bytes
    // 0-1 and 25-55 are left as they are.
    void collect(ConfigRecord& record) const;
};

// Index a radio group of `count` items shows for a stored value.
int radioIndex(int value, int count);
// Index a drop-down list of `count` items shows for a stored value (-1: none).
int comboIndex(int value, int count);

}  // namespace qor::config
