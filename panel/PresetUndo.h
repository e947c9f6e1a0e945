#pragma once
// One undoable edit of a preset record: the record before and after the step, and how
// the unit hears of it when the record is the current preset.
#include "presets/PresetRecord.h"

#include <QUndoCommand>

#include <functional>

// What the unit is sent after a record has been put back.
struct UnitNotice {
    enum class Kind { Nothing, Word, Activation };
    Kind kind = Kind::Nothing;
    int block = -1;     // Word: ModuleParam block; below 0: InputSet
    int slot = 0;       // Word: ModuleParam slot
    int wordIndex = 0;  // Word: moduleWord index, 20 for the input word

    static UnitNotice word(int block, int slot, int wordIndex) { return {Kind::Word, block, slot, wordIndex}; }
    static UnitNotice activation() { return {Kind::Activation}; }
};

class PresetEditCommand : public QUndoCommand {
public:
    using Restore = std::function<void(int record, const qor::PresetRecord& bytes, const UnitNotice& notice)>;

    // The edit has already been made: the first redo (QUndoStack::push) does nothing.
    PresetEditCommand(int record, const qor::PresetRecord& before, const qor::PresetRecord& after, UnitNotice notice,
                      Restore restore, const QString& text);

    void undo() override;
    void redo() override;

    int record() const { return record_; }

private:
    int record_;
    qor::PresetRecord before_, after_;
    UnitNotice notice_;
    Restore restore_;
    bool done_ = true;
};
