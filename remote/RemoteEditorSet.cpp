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
    h.gate = &main.session.gate;
    h.knobStrip = main.potBitmap;
    h.knobSpeed = main.potMoveVelocity;
    h.skinBudget = &main.skinBudget();
    h.potCursor = TTLQForm::potCursor();
    h.showModuleChain = [&main] { main.ShowModuleChain(); };
    h.brokenSkin = [&main](const QString&) { main.reportBrokenSkin(); };
    TTLQForm* m = &main;
    // Every edit goes through the panel's model: its word, its undo step, what the editor shows.
    qor::PanelModel* model = &main.model;
    h.write = [model](int wordIndex, uint32_t word) { model->setWord(wordIndex, word); };
    h.send = [model](int block, int slot, uint32_t word) { model->sendWord(block, slot, word); };
    h.edited = [model](const qor::PresetRecord& before, int block, int slot, int wordIndex) {
        model->recordEdit(model->selected(), before, UnitNotice::word(block, slot, wordIndex), "Edit");
    };
    h.switchModule = [model](int slot) { model->switchModule(slot); };
    h.undo = [m] { m->Undo(); };
    h.redo = [m] { m->Redo(); };
    h.compare = [m] { m->ToggleCompare(); };
    h.readOnly = [model] { return model->comparing(); };
    h.shown = [model] { return model->playing(); };
    set->editors = std::make_unique<qor::editors::TModuleEditors>(
        main.skinPath(), h, [model] { return model->current(); }, [m] { return m->slotClicked; });
    return set;
}
