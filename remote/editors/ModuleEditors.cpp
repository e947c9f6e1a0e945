/*
 * Owns the ten module editor windows, all built on the one EditorHost kept in this object, and
 * maps a module kind to its window. open() picks the window, sets the equaliser band, binds the
 * window to the record and slot the main window reports, and shows it modally. refresh() and
 * closeAll() walk all() and act only on visible windows. skinOk() holds only when every window
 * loaded its skin section.
 */
#include "remote/editors/ModuleEditors.h"

#include "presets/PresetRecord.h"
#include "remote/editors/Agc.h"
#include "remote/editors/Comp.h"
#include "remote/editors/Dees.h"
#include "remote/editors/Delay.h"
#include "remote/editors/Eq.h"
#include "remote/editors/Expander.h"
#include "remote/editors/Input.h"
#include "remote/editors/Lim.h"
#include "remote/editors/Reverb.h"
#include "remote/editors/Sub.h"

namespace qor::editors {

TModuleEditors::TModuleEditors(const QString& skinFile, EditorHost host,
                               std::function<const qor::PresetRecord*()> currentRecord, std::function<int()> slotClicked)
    : host_(std::move(host)), currentRecord_(std::move(currentRecord)), slotClicked_(std::move(slotClicked))
{
    // Every form gets this member rather than the moved-from parameter, so the callbacks and the
    // last knob touched are shared by all ten.
    EditorHost& h = host_;
    // Built in the order of the module kinds of the skin file's editor sections.
    agc = std::make_unique<TAGCForm>(skinFile, h);
    comp = std::make_unique<TCompForm>(skinFile, h);
    dees = std::make_unique<TDeesForm>(skinFile, h);
    delay = std::make_unique<TDelayForm>(skinFile, h);
    eq = std::make_unique<TEQForm>(skinFile, h);
    expander = std::make_unique<TExpanderForm>(skinFile, h);
    input = std::make_unique<TInputForm>(skinFile, h);
    reverb = std::make_unique<TReverbForm>(skinFile, h);
    lim = std::make_unique<TLimForm>(skinFile, h);
    sub = std::make_unique<TSubForm>(skinFile, h);
}

TModuleEditors::~TModuleEditors() = default;

bool TModuleEditors::skinOk() const
{
    // Stops at the first failed window; each form reports its own failure.
    for (TEditorForm* f : {static_cast<TEditorForm*>(agc.get()), static_cast<TEditorForm*>(comp.get()),
                           static_cast<TEditorForm*>(dees.get()), static_cast<TEditorForm*>(delay.get()),
                           static_cast<TEditorForm*>(eq.get()), static_cast<TEditorForm*>(expander.get()),
                           static_cast<TEditorForm*>(input.get()), static_cast<TEditorForm*>(reverb.get()),
                           static_cast<TEditorForm*>(lim.get()), static_cast<TEditorForm*>(sub.get())})
        if (!f->skinOk())
            return false;
    return true;
}

// Bands 1 to 4 share the one equaliser window; any kind not listed, such as the phase module,
// gives nullptr and open() returns false.
TEditorForm* TModuleEditors::editorFor(int kind) const
{
    switch (kind) {
    case ModExpander: return expander.get();
    case ModCompressor: return comp.get();
    case ModSub: return sub.get();
    case ModAgc: return agc.get();
    case ModDeesser: return dees.get();
    case ModDelay: return delay.get();
    case ModReverb: return reverb.get();
    case ModInput: return input.get();
    case ModEq1: case ModEq2: case ModEq3: case ModEq4: return eq.get();
    case ModLimiter: return lim.get();
    default: return nullptr;
    }
}

bool TModuleEditors::open(int kind)
{
    TEditorForm* f = editorFor(kind);
    if (!f)
        return false;
    // The band chooses the equaliser's word (band minus 10), so it is set before the window is
    // bound. For example, kind ModEq2 gives the word for band 2.
    if (f == eq.get())
        eq->setBand(kind);
    // With no record callback the window is bound to nullptr; with no slot callback it is bound to
    // slot 0.
    f->bind(currentRecord_ ? currentRecord_() : nullptr, slotClicked_ ? slotClicked_() : 0);
    f->setModuleKind(kind);
    f->ShowModal();
    return true;
}

std::vector<TEditorForm*> TModuleEditors::all() const
{
    return {agc.get(), comp.get(), dees.get(), delay.get(), eq.get(),
            expander.get(), input.get(), reverb.get(), lim.get(), sub.get()};
}

void TModuleEditors::closeAll()
{
    // Hidden windows are left alone.
    for (TEditorForm* f : all())
        if (f && f->isVisible())
            f->close();
}

void TModuleEditors::refresh()
{
    for (TEditorForm* f : all())
        if (f && f->isVisible()) {
            // An undo or redo may have taken its module out of the preset.
            if (f->slot() < 0)
                f->close();
            else
                f->refreshControls();
        }
}

} // namespace qor::editors
