/*
 * Maps a configuration record to and from the plain values of the main window's controls. show
 * splits the packed bytes into bit fields and turns out-of-range values into clamped radio
 * indexes, empty drop-down selections or clamped knob positions. collect packs the values back
 * into the same bytes. In each item list, the index is the stored number.
 */
#include "config/ConfigControls.h"

#include <algorithm>

namespace qor::config {

QStringList frequencyItems() { return {"48kHz", "44.1kHz"}; }
QStringList syncSourceItems() { return {"internal", "external"}; }
QStringList internalPresetItems() { return {"Enabled", "Disabled"}; }
QStringList presetOrderItems()
{
    return {"Order Internal Presets by Number", "Order Internal Presets by Name"};
}
QStringList smartCardReadItems() { return {"Soft Read Enable", "Radical Read Enable", "Disable"}; }
QStringList smartCardWriteItems() { return {"Write enabled", "Write disabled"}; }
QStringList meterModeItems() { return {"Input Level", "Output Level"}; }
QStringList triggerSourceItems()
{
    return {"Disable", "Button 1", "Button 2", "Button 3", "Button E", "Ready"};
}
QStringList actionItems() { return {"Tally", "Pulse ON", "Pulse OFF", "Pulse ON/OFF"}; }
QStringList inputActionItems()
{
    return {"Disabled", "Button 1", "Button 2", "Button 3", "Button E", "Input Mute"};
}
QStringList pulseWidthItems() { return {"50 ms", "100ms", "1000ms"}; }

// Out-of-range knob numbers get 0, so their knob range collapses to 0..0.
int levelMin(int n)
{
    static const int mins[5] = {-20, -21, -20, -24, -24};
    return (n >= 0 && n < 5) ? mins[n] : 0;
}

QString levelCaption(int n)
{
    static const char* names[5] = {"digital Input", "analog Input", "digital Output", "analog Output",
                                   "Hybrid Output"};
    return (n >= 0 && n < 5) ? QString::fromLatin1(names[n]) : QString();
}

// Analog knobs show dBu by an offset: knob 1 at -5 reads "10 dBu => 0 dB", knob 3 at -5 reads "0
// dB => 13 dBu".
QString levelText(int n, int position)
{
    switch (n) {
    case 0: return QString::asprintf("%d dBFS => 0 dB", position);
    case 1: return QString::asprintf("%d dBu => 0 dB", position + 15);
    case 2: return QString::asprintf("0 dB => %d dBFS", position);
    case 3:
    case 4: return QString::asprintf("0 dB => %d dBu", position + 18);
    default: return QString();
    }
}

// Below -1 becomes -1, and above the last item becomes the last: value 5 with 3 items gives 2.
int radioIndex(int value, int count)
{
    if (value < -1)
        value = -1;
    return std::min(value, count - 1);
}

int comboIndex(int value, int count)
{
    return (value >= 0 && value < count) ? value : -1;
}

void ConfigControls::show(ConfigRecord& r)
{
    r.applyVersionRule();
    for (int n = 0; n < 4; ++n) {
        // Each trigger byte keeps the source in its low 6 bits and the action in its top 2: 0x85
        // gives source 5 and action 2.
        triggerOut[n] = comboIndex(r.outputTrigger(n) & 0x3F, 6);
        action[n] = comboIndex(r.outputTrigger(n) >> 6, 4);
        input[n] = comboIndex(r.inputAction(n) & 0x3F, 6);
    }
    // The pulse width lives only in the top bits of input byte 0.
    pulseWidth = comboIndex(r.inputAction(0) >> 6, 3);
    frequency = r.syncFlags() & 1;
    external = (r.syncFlags() & 2) ? 1 : 0;
    // Only a stored 2 selects the second item; any other value shows the first.
    enableInternalPreset = r.internalPresetAccess() == 2 ? 1 : 0;
    presetOrder = radioIndex(r.presetOrder(), 2);
    modifyPreset = r.replaceInternalPreset() != 0;
    smartCard = radioIndex(r.smartCardRead(), 3);
    writeSmartCard = radioIndex(r.smartCardWrite(), 2);
    meterMode = radioIndex(r.meterDefault(), 2);
    enter = r.enterButtonLocked() != 0;
    for (int n = 0; n < 5; ++n)
        level[n] = std::clamp<int>(r.levelRef(n), levelMin(n), 0);
}

void ConfigControls::collect(ConfigRecord& r) const
{
    r.setVersion(1, 10);
    // Integer arithmetic on purpose: a drop-down without a selection (-1)
    // ends up as its bit field all ones.
    for (int n = 0; n < 4; ++n) {
        int v = triggerOut[n];
        v |= action[n] << 6;
        r.set(ConfigRecord::OutputTriggerOffset + n, static_cast<uint8_t>(v & 0xFF));
        // Input bytes are masked to 6 bits here, which clears byte 0's top bits before the next
        // step ORs the pulse width back in: input 3 and width 2 give 0x83.
        r.set(ConfigRecord::InputActionOffset + n, static_cast<uint8_t>(input[n] & 0x3F));
    }
    r.set(ConfigRecord::InputActionOffset,
          static_cast<uint8_t>((r.inputAction(0) | (pulseWidth << 6)) & 0xFF));
    // external 1 and frequency 1 store 3, the inverse of the two bits show reads.
    r.set(ConfigRecord::SyncFlagsOffset, static_cast<uint8_t>(external * 2 + frequency));
    // Selection 1 stores 2, matching the test in show; 0 stores 0.
    r.set(ConfigRecord::InternalPresetAccessOffset,
          static_cast<uint8_t>(enableInternalPreset ? enableInternalPreset + 1 : 0));
    r.set(ConfigRecord::PresetOrderOffset, static_cast<uint8_t>(presetOrder));
    r.set(ConfigRecord::SmartCardReadOffset, static_cast<uint8_t>(smartCard));
    r.set(ConfigRecord::SmartCardWriteOffset, static_cast<uint8_t>(writeSmartCard));
    r.set(ConfigRecord::MeterDefaultOffset, static_cast<uint8_t>(meterMode));
    r.set(ConfigRecord::ReplaceInternalPresetOffset, modifyPreset ? 1 : 0);
    r.set(ConfigRecord::EnterButtonLockedOffset, enter ? 1 : 0);
    for (int n = 0; n < 5; ++n)
        r.setLevelRef(n, level[n]);
}

}  // namespace qor::config
