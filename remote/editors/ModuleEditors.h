// The ten editor windows of the remote panel, created once at start-up and
// opened by module kind: the main window only says which record and slot.
#pragma once

#include "remote/RemoteEditors.h"
#include "remote/editors/EditorHost.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace qor {
struct PresetRecord;
}

namespace qor::editors {

class TEditorForm;
class TAGCForm;
class TCompForm;
class TDeesForm;
class TExpanderForm;
class TLimForm;
class TEQForm;
class TSubForm;
class TDelayForm;
class TReverbForm;
class TInputForm;

class TModuleEditors : public RemoteEditors {
public:
    // host: what the main window lends the editors (kept here, shared by all ten);
    // currentRecord: the record of the preset shown (nullptr: none);
    // slotClicked: the chain slot of the module image clicked.
    TModuleEditors(const QString& skinFile, EditorHost host, std::function<const qor::PresetRecord*()> currentRecord,
                   std::function<int()> slotClicked);
    ~TModuleEditors() override;

    // False when any editor's skin section failed (each reported it).
    bool skinOk() const override;

    // The editor of a chain kind (2..15), nullptr for the phase module and others.
    TEditorForm* editorFor(int kind) const;
    // Binds the editor to the current record and slot (equaliser: the band)
    // and shows it modally. False when the kind has no editor.
    bool open(int kind) override;
    void refresh() override;
    void closeAll() override;

    EditorHost& host() { return host_; }
    // The ten windows, in start-up order.
    std::vector<TEditorForm*> all() const;

    std::unique_ptr<TAGCForm> agc;
    std::unique_ptr<TCompForm> comp;
    std::unique_ptr<TDeesForm> dees;
    std::unique_ptr<TExpanderForm> expander;
    std::unique_ptr<TLimForm> lim;
    std::unique_ptr<TEQForm> eq;
    std::unique_ptr<TSubForm> sub;
    std::unique_ptr<TDelayForm> delay;
    std::unique_ptr<TReverbForm> reverb;
    std::unique_ptr<TInputForm> input;

private:
    EditorHost host_;
    std::function<const qor::PresetRecord*()> currentRecord_;
    std::function<int()> slotClicked_;
};

} // namespace qor::editors
