// The preset record the editor edits: the word it shows, the word written through the
// host, an edit as one step reported to the host, and the word sent to the slot where
// the module is now.
#include "remote/editors/EditorForm.h"

#include "presets/PresetRecord.h"

#include <algorithm>

namespace qor::editors {

void TEditorForm::bind(const qor::PresetRecord* record, int slot)
{
    record_ = record;
    slot_ = slot;
}

int TEditorForm::slot() const
{
    if (!record_ || kind_ <= 0)
        return slot_;
    if (record_->chain(slot_) == kind_)
        return slot_;
    for (int j = 0; j < qor::PresetRecord::ChainSlots; ++j)
        if (record_->chain(j) == kind_)
            return j;
    return -1;
}

uint32_t TEditorForm::word() const
{
    if (!record_)
        return unboundWord_;
    // While the unit plays the stored side the window shows that, read-only.
    const qor::PresetRecord* r = record_;
    if (!editable() && host_.shown && host_.shown())
        r = host_.shown();
    return r->word(wordIndex());
}

void TEditorForm::setWord(uint32_t w)
{
    if (!record_) {
        unboundWord_ = w;
        return;
    }
    if (host_.write)
        host_.write(wordIndex(), w);
}

void TEditorForm::beginEdit()
{
    editing_ = record_ != nullptr;
    if (record_)
        editBefore_ = record_->bytes;
}

void TEditorForm::endEdit()
{
    if (!editing_)
        return;
    editing_ = false;
    if (!record_ || record_->bytes == editBefore_ || !host_.edited)
        return;
    qor::PresetRecord before;
    before.bytes = editBefore_;
    host_.edited(before, def_.block, std::max(slot(), 0) + def_.slotAdd, wordIndex());
}

void TEditorForm::sendWord()
{
    if (!host_.send)
        return;
    if (slot() < 0) {
        // Its module left the preset (an undone paste): nothing here reaches the unit.
        closeEditor();
        return;
    }
    host_.send(def_.block, slot() + def_.slotAdd, word());
}

} // namespace qor::editors
