/*
 * An undo step that hands the stored before or after record to the restore callback; done_ stops
 * the first redo from making the already-made edit again.
 */
#include "panel/PresetUndo.h"

PresetEditCommand::PresetEditCommand(int record, const qor::PresetRecord& before, const qor::PresetRecord& after,
                                     UnitNotice notice, Restore restore, const QString& text)
    : QUndoCommand(text), record_(record), before_(before), after_(after), notice_(notice),
      restore_(std::move(restore))
{
}

void PresetEditCommand::undo()
{
    restore_(record_, before_, notice_);
    // Cleared so that a later redo applies the after record again.
    done_ = false;
}

void PresetEditCommand::redo()
{
    if (done_)
        return;
    restore_(record_, after_, notice_);
    done_ = true;
}
