/*
 * Turns a record into "Caption: value" lines by loading a copy into a ConfigControls and reading
 * which item each control selected, so the text follows the window's own decoding of the bytes.
 * Where a control's index falls outside its item list, the raw stored value is printed in hex
 * instead. The Format and Version lines are read from the copy after show.
 */
#include "config/ConfigText.h"

#include "config/ConfigControls.h"

namespace qor::config {

namespace {

QString item(const QStringList& items, int index, int stored)
{
    // The index must lie within the list; index -1 with stored 0x05 gives "(none, stored 0x05)".
    if (index >= 0 && index < items.size())
        return items[index];
    return QString::asprintf("(none, stored 0x%02X)", stored);
}

QString line(const QString& caption, const QString& value)
{
    return caption + QStringLiteral(": ") + value;
}

}  // namespace

QStringList describeRecord(const ConfigRecord& original)
{
    // Works on a copy, so nothing done to the record during show reaches the caller's record.
    ConfigRecord r = original;
    ConfigControls c;
    c.show(r);
    QStringList out;
    // Without the magic, the first two bytes are printed in hex.
    out << line(QStringLiteral("Format"), r.hasMagic() ? QStringLiteral("\"br\"")
                                                       : QString::asprintf("0x%02X 0x%02X", r.at(0), r.at(1)));
    out << line(QStringLiteral("Version"), QStringLiteral("%1.%2").arg(r.versionMajor()).arg(r.versionMinor()));
    // Frequency and sync source both come from the sync flags byte, so their fallback prints the
    // whole byte, not just the bit.
    out << line(QStringLiteral("Synchronisation / Frequency"), item(frequencyItems(), c.frequency, r.syncFlags()));
    out << line(QStringLiteral("Synchronisation / Sync Source"), item(syncSourceItems(), c.external, r.syncFlags()));
    out << line(QStringLiteral("Access Internal Preset"),
                item(internalPresetItems(), c.enableInternalPreset, r.internalPresetAccess()));
    out << line(QStringLiteral("Preset Order"), item(presetOrderItems(), c.presetOrder, r.presetOrder()));
    // modifyPreset and enter are plain flags, so these two lines have no fallback.
    out << line(QStringLiteral("Replace Internal Preset"),
                c.modifyPreset ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    out << line(QStringLiteral("Read Smart Card"), item(smartCardReadItems(), c.smartCard, r.smartCardRead()));
    out << line(QStringLiteral("Write Smart Card"),
                item(smartCardWriteItems(), c.writeSmartCard, r.smartCardWrite()));
    out << line(QStringLiteral("Meter Default"), item(meterModeItems(), c.meterMode, r.meterDefault()));
    out << line(QStringLiteral("Enter Button"),
                c.enter ? QStringLiteral("Function Disabled, No Access to Menu") : QStringLiteral("normal"));
    for (int n = 0; n < 4; ++n) {
        // Each output byte holds the source in its low six bits and the action in the top two;
        // 0x85 gives source 5, action 2.
        const int b = r.outputTrigger(n);
        out << line(QStringLiteral("Trigger Outputs / Output-%1").arg(n + 1),
                    QStringLiteral("Trigger %1, Action %2")
                        .arg(item(triggerSourceItems(), c.triggerOut[n], b & 0x3F),
                             item(actionItems(), c.action[n], b >> 6)));
    }
    for (int n = 0; n < 4; ++n)
        out << line(QStringLiteral("Trigger Inputs / Input-%1").arg(n + 1),
                    item(inputActionItems(), c.input[n], r.inputAction(n) & 0x3F));
    // The pulse width lives only in the top two bits of input byte 0; 0xC3 gives input action 3
    // and pulse width 3.
    out << line(QStringLiteral("Pulse Duration"), item(pulseWidthItems(), c.pulseWidth, r.inputAction(0) >> 6));
    // The first two levels are captioned as inputs and the other three as outputs; levelText
    // formats each control value.
    for (int n = 0; n < 5; ++n)
        out << line((n < 2 ? QStringLiteral("Input Levels / ") : QStringLiteral("Output Levels / ")) + levelCaption(n),
                    levelText(n, c.level[n]));
    return out;
}

}  // namespace qor::config
