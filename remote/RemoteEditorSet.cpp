// The module editors as the main window uses them: one host lent to all ten,
// filled from the main window's skin, link gate and drawing.
#include "remote/RemoteEditors.h"

#include "remote/TLQForm.h"
#include "remote/editors/ModuleEditors.h"

namespace {

class EditorSet : public RemoteEditors {
public:
    bool open(int kind) override { return editors && editors->open(kind); }
    bool skinOk() const override { return editors && editors->skinOk(); }
    void closeAll() override
    {
        if (editors)
            editors->closeAll();
    }
    void refresh() override
    {
        if (editors)
            editors->refresh();
    }

    qor::editors::EditorHost host;
    std::unique_ptr<qor::editors::TModuleEditors> editors;
};

} // namespace

std::unique_ptr<RemoteEditors> makeRemoteEditors(TTLQForm& main)
{
    auto set = std::make_unique<EditorSet>();
    qor::editors::EditorHost& h = set->host;
    h.gate = &main.Link;
    h.knobStrip = main.potBitmap;
    h.knobSpeed = main.potMoveVelocity;
    h.skinBudget = &main.skinBudget();
    h.potCursor = TTLQForm::potCursor();
    h.showModuleChain = [&main] { main.ShowModuleChain(); };
    h.brokenSkin = [&main](const QString&) { main.reportBrokenSkin(); };
    TTLQForm* m = &main;
    h.edited = [m](const qor::PresetRecord& before, int block, int slot, int wordIndex) {
        m->recordEdit(m->memory.currentPreset, before, UnitNotice::word(block, slot, wordIndex), "Edit");
    };
    h.undo = [m] { m->Undo(); };
    h.redo = [m] { m->Redo(); };
    h.compare = [m] { m->ToggleCompare(); };
    h.readOnly = [m] { return m->comparing; };
    h.shown = [m] { return m->playing(); };
    set->editors = std::make_unique<qor::editors::TModuleEditors>(
        main.skinPath(), h, [m] { return m->current(); }, [m] { return m->slotClicked; });
    return set;
}
