#pragma once
// The five preset transfers of the remote panel: unit, smart card and disk files.
// They report to the user through TransferUi; the remote's buttons and qorctl call them.
#include "presets/IncomingArea.h"
#include "presets/PresetFiles.h"
#include "presets/PresetMarks.h"
#include "presets/UnitOperations.h"
#include "link/JobResult.h"

namespace qor {

class PresetTransfers {
public:
    explicit PresetTransfers(UnitOperations& ops);

    // Changed-preset marks to keep: each save or load marks what it really covered, and
    // the two load buttons ask before they replace changed presets. None: no marks kept.
    void setMarks(PresetMarks* marks) { marks_ = marks; }

    // Handlers of the five buttons. Each is ok when it ran to its end without a
    // communication or file failure (checksum and validation findings do not count); a
    // failure carries the text of the error box it ended with. SaveToUnit also fails when
    // the unit never reported ready after the block preparation, though it writes all the
    // same.
    JobResult LoadFromUnit();
    JobResult SaveToUnit();
    JobResult LoadFromDisk();
    JobResult SaveToDisk();
    JobResult SaveToCard();

    // The file parts without the dialog, for callers that already know path and format.
    JobResult LoadFile(const QString& path, PresetFileKind kind);
    // Loading from file contents already read (no size assumptions: short data is refused).
    JobResult LoadFileData(const QByteArray& data, PresetFileKind kind);
    JobResult SaveFile(const QString& path, PresetFileKind kind);

    // Reads the internal part of LoadFromUnit on its own (header, the 100 presets, their
    // checks and take-over). False when nothing was taken over.
    bool LoadInternalFromUnit();
    // Reads the smart card part of LoadFromUnit on its own (holder name, header, area).
    // Used by LoadFromUnit after the internal area. False on a communication failure: an
    // unread header (reported, then treated as a card without valid data), or a holder
    // or area read that broke off, which ends the whole load. With keepingAlive, keep-alive
    // frames go out between the area's pieces.
    bool LoadCardFromUnit(bool keepingAlive);

    // Names every invalid preset of an incoming internal area, 1 to 50 and unchecked
    // areas included (the panel names 51 to 100 only).
    bool nameEveryInvalidPreset = false;

    // What the last LoadFromUnit took over, and what the checks found in it. The load also
    // returns false when only the card part failed; the internal presets are then taken.
    bool internalTakenOver() const { return internalTakenOver_; }
    bool cardTakenOver() const { return cardTakenOver_; }
    const AreaFindings& internalFindings() const { return internalFindings_; }
    const AreaFindings& cardFindings() const { return cardFindings_; }
    // What the checks found in the last file loaded (all-presets and card files).
    const AreaFindings& fileFindings() const { return fileFindings_; }
    // False when the last SaveToUnit's block preparation never saw the unit ready.
    bool unitWasReady() const { return unitWasReady_; }
    // Asks the unit which preset it plays (GetActivePreset) and marks it in the memory
    // image, scrolling the list to it. False when the unit did not say.
    bool readUnitActivePreset();

private:
    // A job's result: ok, or the text of the last error box it showed.
    JobResult finish(bool ok) const;
    // True when nothing changed would be replaced, or the user said to go on. The last two
    // are replaced only if a card turns out to be in the unit.
    bool mayReplace(int changedPresets, bool holderChanged, int changedOnCard = 0, bool holderOnCard = false);
    void markStored(PresetCoverage coverage, int record = -1, bool loaded = false);
    PresetMarks* marks_ = nullptr;
    bool internalTakenOver_ = false;
    bool cardTakenOver_ = false;
    bool cardBrokenOff_ = false; // a holder or area read of the card failed
    AreaFindings internalFindings_;
    AreaFindings cardFindings_;
    AreaFindings fileFindings_;
    bool unitWasReady_ = true;

    UnitOperations& ops_;
    PresetMemory& m_;
    TransferUi& ui_;
};

} // namespace qor
