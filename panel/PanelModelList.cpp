// The preset list as the panel's model keeps it: which record plays, how far the list
// scrolls, and a recall asked from outside the panel (a script through the control socket).
#include "panel/PanelModel.h"

#include "link/LinkLost.h"
#include "modules/ModuleKinds.h"
#include "panel/PresetList.h"
#include "presets/PresetRecall.h"

#include <algorithm>

namespace qor {

int PanelModel::unitReportedRecord() const
{
    const int area = memory.unitActivePreset[0], number = memory.unitActivePreset[1];
    if (area == 0 && number >= 1 && number <= InternalPresets)
        return DisplayToRecord(number - 1);
    if (area == 1 && number >= 1 && number <= (ImageRecords - CardFirstRecord) / 2)
        return DisplayToRecord(InternalPresets + number - 1);
    return -1;
}

int PanelModel::playingRecord() const
{
    return memory.currentPreset >= 0 ? memory.currentPreset : unitReportedRecord();
}

bool PanelModel::moduleOn(const PresetRecord& rec, int slot)
{
    const ModuleKindInfo* k = moduleKindInfo(rec.chain(slot));
    return k && k->onWord >= 0 && (rec.moduleWord(k->onWord) & ModuleOnBit);
}

// ---------------------------------------------------------------- the list

void PanelModel::scrollTo(int offset)
{
    offset = std::clamp(offset, 0, presetlist::MaxOffset);
    if (offset == memory.listOffset)
        return;
    memory.listOffset = offset;
    emit changed(List | Scroll);
}

void PanelModel::scrollToShow(int record)
{
    const int display = RecordToDisplay(record);
    if (record < 0 || record >= ImageRecords || display >= InternalPresets)
        return;
    const int before = memory.listOffset;
    memory.scrollToPreset(display + 1);
    if (memory.listOffset != before)
        emit changed(List | Scroll);
}

// ---------------------------------------------------------------- recalls from outside

QString PanelModel::recallRefusal() const
{
    if (!session.gate.connected)
        return QStringLiteral("the panel has no connection to the unit");
    if (marks.loads() == 0)
        return QStringLiteral("the panel's presets were not read from the unit (LOAD FROM UNIT first)");
    return {};
}

bool PanelModel::recall(int displayIndex, QString* answer)
{
    const int record = DisplayToRecord(displayIndex);
    // The list's copy of a card preset is no card preset while the unit has no card: a
    // script asking for one is refused as when it asks the unit itself.
    QString refusal;
    {
        SessionToken token = SessionToken::join(session.comm);
        refusal = cardRecallRefusal(session.gate, displayIndex);
    }
    if (!refusal.isEmpty()) {
        *answer = refusal + QStringLiteral("; nothing sent");
        return false;
    }
    scrollToShow(record);
    if (select(record, QString()) != 0 || ops.activationRefusals() > 0) {
        *answer = session.comm.lost()
                      ? linkLostText()
                      : QStringLiteral("the unit did not take preset %1").arg(presetNumberText(displayIndex));
        return false;
    }
    *answer = presetNowPlaying(displayIndex, memory.presets[record]);
    return true;
}

} // namespace qor
