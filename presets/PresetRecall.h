#pragma once
// Recalling one preset by its number, as studio automation asks for it: the preset is
// read from where the unit keeps it and sent to the processing chain with the frames of
// a click on its row.
#include "presets/PresetMemory.h"

#include <QString>

#include <optional>

namespace qor {

class UnitOperations;
}
class LinkGate;
namespace qor {

// "1".."100" or "A".."C" (either case) to the display index 0..102; nothing for anything else.
std::optional<int> parsePresetNumber(const QString& word);
// The display index as users name it: "12", "A".
QString presetNumberText(int displayIndex);
// "12 News": number and name, as a recall answers.
QString presetNowPlaying(int displayIndex, const PresetRecord& record);

struct RecallOutcome {
    bool ok = false;
    // ok: "12 News"; otherwise why not, one line.
    QString text;
};

// "no smart card in the unit: preset A is on the card".
QString noCardText(int displayIndex);
// A card preset is recalled only with a card in the unit: asks the unit (the caller holds
// the token) and returns why not (no card, the slot did not answer, the line was lost);
// empty when it may go on, and always for an internal preset.
QString cardRecallRefusal(LinkGate& gate, int displayIndex);

// Why a preset could not be read: the slot is empty (or its area holds no presets), the
// record is damaged, no card is in the unit, or the line failed (the unit did not answer,
// refused, or went away).
enum class PresetReadFailure { None, Empty, Damaged, NoCard, Line };

// Reads preset `displayIndex` from the unit (the internal area or the card, each after
// its header, as the loads read them) into `out`, checked as a load checks it. An empty
// or damaged slot, a missing card and a failed read are errors.
bool readUnitPreset(LinkGate& gate, int displayIndex, PresetRecord& out, QString* error,
                    PresetReadFailure* why = nullptr);

// Reads the preset from the unit, makes it the current preset of the operations' image
// and activates it. Success only when every frame of the activation was acknowledged.
RecallOutcome recallFromUnit(UnitOperations& ops, int displayIndex);

} // namespace qor
